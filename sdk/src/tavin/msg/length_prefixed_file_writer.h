#pragma once
// tavin::msg::Length_prefixed_file_writer: writes one length-prefixed record
// to a file: N as an unsigned 32-bit little-endian integer, then N bytes.
//
// The bytes go to a new temporary file beside the target; only a close
// that flushed, synced and closed it without error renames it over the
// target. A failed open, write or close therefore never touches an
// existing file, and a destroyed writer that was not closed removes its
// temporary file. Made for one record and destroyed right after it.

#include <cstddef>
#include <cstdio>
#include <filesystem>

namespace tavin::msg {

class Length_prefixed_file_writer {
public:
    explicit Length_prefixed_file_writer(std::filesystem::path path);
    ~Length_prefixed_file_writer();
    Length_prefixed_file_writer(const Length_prefixed_file_writer&) = delete;
    Length_prefixed_file_writer& operator=(const Length_prefixed_file_writer&) = delete;

    // Writes one record (opening the temporary file first when needed);
    // returns count + 4, or 0 after logging "Error opening file '%s'." or
    // "Error writing to file '%s'." (Error). Throws Bad_cast_to when count
    // exceeds 4294967295.
    std::size_t write(const void* bytes, std::size_t count);

    // Flushes, syncs and closes the file and puts it in place of the
    // target. True when every write and the close succeeded and the target
    // now holds the records; otherwise logs "Error closing file '%s': %s"
    // (Error) where closing failed, removes the temporary file and leaves
    // the target as it was.
    bool close();

private:
    bool open();
    void discard() noexcept;

    std::filesystem::path path_;
    std::filesystem::path temporary_path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

} // namespace tavin::msg
