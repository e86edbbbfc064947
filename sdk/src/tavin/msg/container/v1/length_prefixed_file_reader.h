#pragma once
// tavin::msg::container::v1::Length_prefixed_file_reader: reads a file of
// length-prefixed protobuf records one after the other: recording data files
// (a 4-byte little-endian length, then the body), recording index files (a
// base-128 varint length, then the body) and pipeline files.
//
// Made for files that a writer may still be appending to, or that a killed
// writer left behind: a record whose prefix or body is cut by the end of the
// file reads as the end of the data and is not consumed, so a later read
// finds it once its writer has finished it. A whole body that does not
// parse is logged "Could not parse input." (Error) and skipped. A length
// above 2147483647 throws Bad_cast_to; the limit holds per record, so files
// of any size read to their end. A length is only a claim: a body is read
// into memory only as far as the file holds it, so a damaged prefix costs
// no more memory than the file's size.
//
// Owned by one reader at a time; not thread-safe.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace google::protobuf {
class MessageLite;
}

namespace tavin::pb::container::v1 {
class BaseType;
}

namespace tavin::msg::container::v1 {

enum class Length_prefix {
    fixed32,   // unsigned 32-bit little-endian
    varint32,  // protobuf base-128 varint of at most 5 bytes
};

enum class Record_status {
    ended,     // no whole length prefix left (nothing consumed)
    cut,       // a prefix, but the body is cut by the end of the file (nothing consumed)
    unparsed,  // a whole body that did not parse (consumed, logged)
    parsed,    // the message holds the record (consumed)
};

class Length_prefixed_file_reader {
public:
    Length_prefixed_file_reader();
    ~Length_prefixed_file_reader();
    Length_prefixed_file_reader(const Length_prefixed_file_reader&) = delete;
    Length_prefixed_file_reader& operator=(const Length_prefixed_file_reader&) = delete;

    // Opens a regular file for reading at offset 0 and takes its size.
    // False, silently, for anything else (nothing there, a directory, a
    // FIFO, no permission, a path holding a NUL) and when a file is open
    // already.
    bool open(const std::filesystem::path& path);
    // Idempotent.
    void close() noexcept;
    bool is_open() const noexcept { return descriptor_ >= 0; }

    // The size taken at open.
    std::uint64_t size() const noexcept { return size_; }
    // The size of the open file now (a writer may be appending); size()
    // when it cannot be read.
    std::uint64_t current_size() const;
    // The offset of the next record.
    std::uint64_t position() const noexcept { return buffer_offset_ + begin_; }
    // Moves to the offset; callers check it against size() first.
    void seek(std::uint64_t offset);

    // The next data record that parses as a BaseType (fixed32 prefixes),
    // or null at the end of the data.
    std::shared_ptr<pb::container::v1::BaseType> read();

    // Reads one record into the message (cleared first; every required
    // field must be set). With `parse_cut`, a body cut by the end of the
    // file is parsed from what is there and consumed instead of reading as
    // `cut`.
    Record_status read_record(google::protobuf::MessageLite& message, Length_prefix prefix,
                              bool parse_cut = false);

private:
    // Whether `count` bytes from position() are in the buffer, reading
    // more when needed; false when the file ends before.
    bool fill(std::size_t count);
    // Reads `count` bytes at position() into scratch_ (bypassing the buffer
    // for what it lacks); false, with the position unchanged, when the file
    // ends before. Then scratch_ holds what there was.
    bool read_large(std::size_t count);
    Record_status parse(google::protobuf::MessageLite& message, const char* bytes, std::size_t count);
    // Gives a scratch area grown for one long record back.
    void release_scratch() noexcept;

    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    std::vector<char> buffer_;
    std::uint64_t buffer_offset_ = 0;  // file offset of buffer_[0]
    std::size_t begin_ = 0;            // next unread byte in buffer_
    std::size_t end_ = 0;              // end of the bytes read into buffer_
    std::string scratch_;
};

} // namespace tavin::msg::container::v1
