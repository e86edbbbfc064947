/*
 * Reads length-prefixed protobuf records through a 256 KiB buffer, with a scratch string for
 * bodies that do not fit in it. read loops over read_record, which gets the prefix and a short
 * body through fill, or a long body through read_large, and hands the bytes to parse. These
 * methods share one invariant: the descriptor stands at buffer_offset_ + end_, and the next unread
 * byte of the file is at buffer_offset_ + begin_. A cut record is left unread by keeping or
 * restoring that position.
 */
#include "tavin/msg/container/v1/length_prefixed_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include <google/protobuf/message_lite.h>

#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/util/path_text.h"

namespace tavin::msg::container::v1 {

namespace {

constexpr std::size_t buffer_capacity = 256 * 1024;
// A scratch area grown beyond this for one long record is given back.
constexpr std::size_t scratch_kept = 4 * buffer_capacity;
// Keeps a body's length within int, which parse casts it to for protobuf.
constexpr std::uint64_t max_record_length = std::numeric_limits<std::int32_t>::max();

// Reads until `count` bytes came or the file ended; the number read.
std::size_t read_fully(int descriptor, char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // A read may return less than asked without being at the end, so only 0 ends the loop;
        // EINTR just repeats the call.
        const ssize_t n = ::read(descriptor, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "reading a record file");
        }
    }
    return done;
}

} // namespace

Length_prefixed_file_reader::Length_prefixed_file_reader() = default;

Length_prefixed_file_reader::~Length_prefixed_file_reader() { close(); }

bool Length_prefixed_file_reader::open(const std::filesystem::path& path) {
    // c_str() ends at the first NUL, so such a path would open a different, shorter name.
    if (is_open() || util::holds_nul(path)) return false;
    // Only regular files: opening a FIFO would block.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    // The path can change between the check above and this call: O_NONBLOCK keeps a FIFO put there
    // from blocking, and the fstat below checks what was really opened.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return false;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    descriptor_ = descriptor;
    size_ = static_cast<std::uint64_t>(status.st_size);
    // The buffer outlives close, so opening another file with the same reader does not allocate it
    // again.
    if (buffer_.size() != buffer_capacity) buffer_.resize(buffer_capacity);
    buffer_offset_ = 0;
    begin_ = end_ = 0;
    return true;
}

void Length_prefixed_file_reader::close() noexcept {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    size_ = 0;
    buffer_offset_ = 0;
    begin_ = end_ = 0;
}

void Length_prefixed_file_reader::seek(std::uint64_t offset) {
    if (!is_open()) return;
    // Within what is buffered: no system call.
    if (offset >= buffer_offset_ && offset <= buffer_offset_ + end_) {
        begin_ = static_cast<std::size_t>(offset - buffer_offset_);
        return;
    }
    if (::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0)
        throw std::system_error(errno, std::generic_category(), "seeking in a record file");
    buffer_offset_ = offset;
    begin_ = end_ = 0;
}

bool Length_prefixed_file_reader::fill(std::size_t count) {
    // The count must not exceed the buffer's size, or no amount of reading could satisfy it.
    if (end_ - begin_ >= count) return true;
    if (begin_ > 0) {
        // Unread bytes move to the front to make room. buffer_offset_ grows by what begin_ loses,
        // so position() stays the same, but pointers into the buffer taken earlier no longer fit.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        buffer_offset_ += begin_;
        end_ -= begin_;
        begin_ = 0;
    }
    // Reads as much as the buffer takes, not just the count, so that many small records share one
    // system call. At the end of the file this comes back short, and a later call tries again.
    end_ += read_fully(descriptor_, buffer_.data() + end_, buffer_.size() - end_);
    return end_ - begin_ >= count;
}

std::uint64_t Length_prefixed_file_reader::current_size() const {
    struct stat status {};
    if (!is_open() || ::fstat(descriptor_, &status) != 0) return size_;
    return static_cast<std::uint64_t>(status.st_size);
}

bool Length_prefixed_file_reader::read_large(std::size_t count) {
    const std::uint64_t start = position();
    const std::size_t buffered = end_ - begin_;
    // Never more than the file holds now: a length prefix is only a claim.
    const std::uint64_t size = current_size();
    const std::uint64_t held = size > start ? size - start : 0;
    // If the file shrank, fewer bytes may be held than are already buffered; the larger of the two
    // keeps the copy below inside scratch_. With count 1000000, 200000 buffered and 600000 held,
    // wanted is 600000 and 400000 are read.
    const std::size_t wanted = held < count ? std::max(buffered, static_cast<std::size_t>(held)) : count;
    scratch_.resize(wanted);
    std::memcpy(scratch_.data(), buffer_.data() + begin_, buffered);
    const std::size_t got = buffered + read_fully(descriptor_, scratch_.data() + buffered, wanted - buffered);
    // The descriptor now stands at start + got; the buffer is spent.
    buffer_offset_ = start + got;
    begin_ = end_ = 0;
    if (got == count) return true;
    scratch_.resize(got);
    seek(start);
    return false;
}

Record_status Length_prefixed_file_reader::parse(google::protobuf::MessageLite& message, const char* bytes,
                                                 std::size_t count) {
    // ParseFromArray clears the message first and requires every required
    // field.
    if (message.ParseFromArray(bytes, static_cast<int>(count))) return Record_status::parsed;
    log::Entry(log::Severity::Error).write(Text::format("Could not parse input."));
    return Record_status::unparsed;
}

Record_status Length_prefixed_file_reader::read_record(google::protobuf::MessageLite& message, Length_prefix prefix,
                                                       bool parse_cut) {
    if (!is_open()) return Record_status::ended;
    const std::uint64_t start = position();

    std::uint64_t length = 0;
    std::size_t prefix_size = 0;
    if (prefix == Length_prefix::fixed32) {
        if (!fill(4)) return Record_status::ended;
        const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data() + begin_);
        // Assembled byte by byte, so the host's byte order does not matter: 10 01 00 00 in hex
        // gives 16 + 256 = 272.
        length = std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 |
                 std::uint64_t{p[3]} << 24;
        prefix_size = 4;
    } else {
        // The result is ignored because a short last record may leave fewer than five bytes and
        // still be whole.
        fill(5);
        const std::size_t available = std::min<std::size_t>(end_ - begin_, 5);
        const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data() + begin_);
        bool complete = false;
        for (std::size_t i = 0; i < available; ++i) {
            // Seven bits per byte, lowest group first; a clear top bit ends the number. AC 02 in
            // hex gives 44 + (2 << 7) = 300.
            length |= std::uint64_t{p[i] & 0x7fu} << (7 * i);
            if ((p[i] & 0x80u) == 0) {
                prefix_size = i + 1;
                complete = true;
                break;
            }
        }
        // A varint cut by the end of the file, or longer than five bytes.
        if (!complete) return Record_status::ended;
    }
    // Both prefix kinds can exceed the limit, as five varint bytes carry up to 35 bits. Nothing is
    // consumed before the throw, so the position stays at this prefix.
    if (length > max_record_length) throw Bad_cast_to();
    const auto count = static_cast<std::size_t>(length);

    // Prefix and body must fit in the buffer together: after a 4-byte prefix, a body of up to
    // 262140 bytes goes this way.
    if (count <= buffer_.size() - prefix_size) {
        if (!fill(prefix_size + count)) {
            if (!parse_cut) return Record_status::cut;
            const std::size_t rest = end_ - begin_ - prefix_size;
            const auto status = parse(message, buffer_.data() + begin_ + prefix_size, rest);
            begin_ = end_;
            return status;
        }
        const auto status = parse(message, buffer_.data() + begin_ + prefix_size, count);
        // Consumed whether or not it parsed; otherwise read would meet the same bad record again
        // and never get past it.
        begin_ += prefix_size + count;
        return status;
    }

    begin_ += prefix_size;
    if (!parse_cut && current_size() < start + prefix_size + count) {
        // Cut (or a length no record here can have): nothing is read.
        seek(start);
        return Record_status::cut;
    }
    Record_status status;
    if (!read_large(count)) {
        if (!parse_cut) {
            // read_large went back to the start of the body; this also goes back over the prefix.
            seek(start);
            release_scratch();
            return Record_status::cut;
        }
        status = parse(message, scratch_.data(), scratch_.size());
        seek(start + prefix_size + scratch_.size());
    } else {
        status = parse(message, scratch_.data(), count);
    }
    release_scratch();
    return status;
}

void Length_prefixed_file_reader::release_scratch() noexcept {
    // Swapping with an empty string frees the memory, which clear() would not be sure to do.
    if (scratch_.capacity() > scratch_kept) std::string().swap(scratch_);
}

std::shared_ptr<pb::container::v1::BaseType> Length_prefixed_file_reader::read() {
    auto message = std::make_shared<pb::container::v1::BaseType>();
    for (;;) {
        switch (read_record(*message, Length_prefix::fixed32)) {
        case Record_status::parsed: return message;
        // Goes round the outer loop with the same message object, since the next parse clears it.
        case Record_status::unparsed: continue;
        case Record_status::ended:
        case Record_status::cut: return nullptr;
        }
    }
}

} // namespace tavin::msg::container::v1
