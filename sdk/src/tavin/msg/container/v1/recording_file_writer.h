#pragma once
// tavin::msg::container::v1::Recording_file_writer: records data envelopes
// under one stem: each envelope as a data record in "<stem>.dat" (its
// length as 4 bytes little-endian, then its bytes) and an index entry in
// "<stem>.idx" (a varint length, then an IndexEntry whose Offset is the
// data record's offset, the offset of its length prefix, whose Length is
// the byte count of the envelope without that prefix, and whose
// Coordinates are the envelope's).
//
// Crash safety: records and entries are buffered in memory for at most one
// second (checked at every write and by flush_if_due); every data record
// reaches the kernel before its index entry, so a writer killed at any
// moment leaves a data file that ends in at most one cut record and an
// index file whose whole entries all point at whole records. sync() and
// close() also make the files durable (fdatasync).
//
// One thread at a time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tavin/pb/container/v1/IndexEntry.pb.h"

namespace tavin::pb::container::v1 {
class BaseType;
}

namespace tavin::msg::container::v1 {

class Recording_file_writer {
public:
    using Clock = std::chrono::steady_clock;
    // Half the promised second: the age is checked only when something
    // writes or flushes, which may come a little later.
    static constexpr Clock::duration max_buffer_age = std::chrono::milliseconds(500);

    // Creates the data and index files of the stem, which must not exist
    // yet. Throws util::Filesystem_exception when they cannot be created.
    explicit Recording_file_writer(std::filesystem::path stem);
    // Closes; a failure is logged (Warning).
    ~Recording_file_writer();
    Recording_file_writer(const Recording_file_writer&) = delete;
    Recording_file_writer& operator=(const Recording_file_writer&) = delete;

    // Appends the envelope; false, writing nothing, when a required field
    // is missing (no reader could parse it). Throws Bad_cast_to for an
    // envelope of 2^31 bytes or more, util::Filesystem_exception when the
    // files cannot be written (the writer is unusable afterwards) or are
    // closed.
    bool write(const pb::container::v1::BaseType& message);

    // Hands every buffered byte to the kernel, records before entries.
    void flush();
    // Flushes when the oldest buffered record is max_buffer_age old.
    void flush_if_due();
    // Flushes and makes both files durable.
    void sync();
    // Syncs and closes both files; idempotent. Throws as write does.
    void close();

    const std::filesystem::path& stem() const noexcept { return stem_; }
    bool is_open() const noexcept { return data_ >= 0; }
    // Bytes written to the data file so far, buffered ones included.
    std::uint64_t data_size() const noexcept { return data_size_; }
    std::uint64_t record_count() const noexcept { return records_; }

private:
    void write_out(int descriptor, const std::string& bytes, const std::filesystem::path& path);
    [[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error);

    std::filesystem::path stem_;
    std::filesystem::path data_path_;
    std::filesystem::path index_path_;
    int data_ = -1;
    int index_ = -1;
    bool failed_ = false;
    std::string data_buffer_;
    std::string index_buffer_;
    std::string large_;
    pb::container::v1::IndexEntry entry_;
    std::uint64_t data_size_ = 0;
    std::uint64_t records_ = 0;
    Clock::time_point oldest_buffered_{};
    bool buffered_ = false;
};

} // namespace tavin::msg::container::v1
