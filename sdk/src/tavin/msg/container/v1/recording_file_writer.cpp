/*
 * Turns each envelope into a length-prefixed record and a matching index entry, collects both in
 * memory and writes them out when a buffer fills, its content ages or a caller flushes. Wherever
 * both buffers go out, the data goes first, so an entry on disk does not point past the data
 * written. The running data size supplies the offset of the next entry. A failed system call
 * passes through fail(), which marks the writer as failed; from then on write() refuses and
 * close() only releases the descriptors.
 */
#include "tavin/msg/container/v1/recording_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>

#include <google/protobuf/io/coded_stream.h>

#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/recording_file_names.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::msg::container::v1 {

namespace {

constexpr std::size_t data_buffer_capacity = 1024 * 1024;
constexpr std::size_t index_buffer_capacity = 64 * 1024;
constexpr std::size_t max_record_length = std::numeric_limits<std::int32_t>::max();

// O_EXCL makes the open fail when the file exists, so an earlier recording is never appended to or
// truncated.
int create(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
}

// Shifting fixes the byte order whatever the host's is: 258 becomes 02 01 00 00.
void append_fixed32(std::string& buffer, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    buffer.append(bytes, 4);
}

} // namespace

Recording_file_writer::Recording_file_writer(std::filesystem::path stem)
    : stem_(std::move(stem)), data_path_(data_file_name(stem_)), index_path_(index_file_name(stem_)) {
    data_ = create(data_path_);
    if (data_ < 0) fail("Cannot create recording file '%s': %s", data_path_, errno);
    index_ = create(index_path_);
    if (index_ < 0) {
        // Saved first because close() may overwrite errno. The data descriptor is closed by hand
        // since the destructor does not run for an object whose constructor throws.
        const int error = errno;
        ::close(data_);
        data_ = -1;
        fail("Cannot create recording file '%s': %s", index_path_, error);
    }
    data_buffer_.reserve(data_buffer_capacity);
    index_buffer_.reserve(index_buffer_capacity);
}

Recording_file_writer::~Recording_file_writer() {
    // An exception leaving a destructor would end the process, so it stops here.
    try {
        close();
    } catch (const std::exception& e) {
        log::Entry(log::Severity::Warning)
            .write(prefix_message(Text("Recording_file_writer"), Text(e.what())));
    }
}

void Recording_file_writer::fail(const char* what, const std::filesystem::path& path, int error) {
    failed_ = true;
    throw util::Filesystem_exception(format(Text::format(what), path.string(), std::strerror(error)));
}

// A write may take only part of the bytes or be interrupted by a signal; the loop goes on from the
// first byte not yet taken and retries on EINTR.
void Recording_file_writer::write_out(int descriptor, const std::string& bytes, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            fail("Cannot write recording file '%s': %s", path, errno);
        }
    }
}

bool Recording_file_writer::write(const pb::container::v1::BaseType& message) {
    if (!is_open() || failed_) fail("Cannot write recording file '%s': %s", data_path_, EBADF);
    if (!message.IsInitialized()) return false;
    const std::size_t length = message.ByteSizeLong();
    if (length > max_record_length) throw Bad_cast_to();

    // Set before data_size_ grows, so the offset names the length prefix: after a first record of
    // 10 bytes at offset 0, the second gets offset 14.
    entry_.set_offset(data_size_);
    entry_.set_length(static_cast<std::uint32_t>(length));
    *entry_.mutable_coordinates() = message.coordinates();

    const std::size_t record = 4 + length;
    if (data_buffer_.size() + record > data_buffer_capacity) {
        // Records go out in order: what is buffered first.
        write_out(data_, data_buffer_, data_path_);
        data_buffer_.clear();
    }
    // Here the data buffer is already empty, because a record above the capacity also met the
    // condition before; writing it directly therefore keeps the record order.
    if (record > data_buffer_capacity) {
        large_.clear();
        append_fixed32(large_, static_cast<std::uint32_t>(length));
        large_.resize(record);
        // Uses the sizes cached by ByteSizeLong() above, so the message must not change between
        // the two calls.
        message.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t*>(large_.data() + 4));
        write_out(data_, large_, data_path_);
    } else {
        append_fixed32(data_buffer_, static_cast<std::uint32_t>(length));
        const std::size_t at = data_buffer_.size();
        data_buffer_.resize(at + length);
        message.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t*>(data_buffer_.data() + at));
    }
    data_size_ += record;
    ++records_;

    const std::size_t entry_length = entry_.ByteSizeLong();
    // A 32-bit varint takes at most 5 bytes.
    std::uint8_t prefix[5];
    const auto* prefix_end =
        google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(static_cast<std::uint32_t>(entry_length), prefix);
    if (index_buffer_.size() + (prefix_end - prefix) + entry_length > index_buffer_capacity) {
        // The entries about to go out may point into buffered records.
        write_out(data_, data_buffer_, data_path_);
        data_buffer_.clear();
        write_out(index_, index_buffer_, index_path_);
        index_buffer_.clear();
    }
    index_buffer_.append(reinterpret_cast<const char*>(prefix), prefix_end - prefix);
    const std::size_t at = index_buffer_.size();
    index_buffer_.resize(at + entry_length);
    entry_.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t*>(index_buffer_.data() + at));

    const auto now = Clock::now();
    // Only the first record after a flush sets the time, so the age is that of the oldest one.
    // Writing out a full buffer leaves it alone, which can bring the next flush forward but never
    // delays it.
    if (!buffered_) {
        buffered_ = true;
        oldest_buffered_ = now;
    } else if (now - oldest_buffered_ >= max_buffer_age) {
        flush();
    }
    return true;
}

void Recording_file_writer::flush() {
    if (!is_open()) return;
    if (!data_buffer_.empty()) write_out(data_, data_buffer_, data_path_);
    data_buffer_.clear();
    if (!index_buffer_.empty()) write_out(index_, index_buffer_, index_path_);
    index_buffer_.clear();
    buffered_ = false;
}

void Recording_file_writer::flush_if_due() {
    if (buffered_ && Clock::now() - oldest_buffered_ >= max_buffer_age) flush();
}

void Recording_file_writer::sync() {
    if (!is_open()) return;
    flush();
    if (::fdatasync(data_) != 0) fail("Cannot sync recording file '%s': %s", data_path_, errno);
    if (::fdatasync(index_) != 0) fail("Cannot sync recording file '%s': %s", index_path_, errno);
}

void Recording_file_writer::close() {
    if (!is_open()) return;
    std::exception_ptr failure;
    try {
        // The exception is held back until both descriptors are closed, so a failed sync leaks
        // neither.
        if (!failed_) sync();
    } catch (...) {
        failure = std::current_exception();
    }
    const int data_result = ::close(data_);
    const int data_error = errno;
    const int index_result = ::close(index_);
    const int index_error = errno;
    // Cleared before anything is thrown, so a second close(), such as the destructor's, returns at
    // once instead of closing descriptor numbers that may have been reused.
    data_ = index_ = -1;
    if (failure) std::rethrow_exception(failure);
    if (data_result != 0) fail("Cannot close recording file '%s': %s", data_path_, data_error);
    if (index_result != 0) fail("Cannot close recording file '%s': %s", index_path_, index_error);
}

} // namespace tavin::msg::container::v1
