#pragma once
// tavin::msg::Length_prefixed_file_reader: reads one length-prefixed record
// from a file: N as an unsigned 32-bit little-endian integer, then N bytes
// of one protobuf message in binary encoding. Nothing after the record is
// parsed. Made for one read and destroyed right after it.

#include <filesystem>
#include <fstream>
#include <memory>

namespace tavin::pb::controlmessages::v1 {
class Pipeline;
}

namespace tavin::msg {

class Length_prefixed_file_reader {
public:
    Length_prefixed_file_reader() = default;
    Length_prefixed_file_reader(const Length_prefixed_file_reader&) = delete;
    Length_prefixed_file_reader& operator=(const Length_prefixed_file_reader&) = delete;

    // Opens a regular file for binary reading; false, silently, for anything
    // else (nothing there, a directory, a device, no permission).
    bool open(const std::filesystem::path& path);

    // The pipeline of the record, or empty: silently when the file holds
    // fewer than 4 bytes, after logging "Could not parse input." (Error)
    // when the body is malformed, cut inside a field or lacks a required
    // field. Throws Bad_cast_to when N exceeds 2147483647.
    std::shared_ptr<pb::controlmessages::v1::Pipeline> read();

private:
    std::ifstream file_;
};

} // namespace tavin::msg
