#pragma once
// Pipeline files (extension ".tvp"): one record holding N, an unsigned
// 32-bit little-endian integer, then N bytes of one Pipeline in protobuf
// binary encoding. Nothing precedes the record; bytes after it are never
// read, and written files end with it.
//
// The operations keep no state and run in the caller's thread; the file is
// closed before each call returns, also when it throws.

#include <filesystem>
#include <memory>

namespace tavin::pb::controlmessages::v1 {
class Pipeline;
}

namespace tavin::msg::controlmessages::v1 {

// Gives the path the extension ".tvp" (exactly, case-sensitive): a/b.txt
// becomes a/b.tvp, a/b a/b.tvp, a/b.TVP a/b.tvp.
void pipeline_file_path(std::filesystem::path& path);

// The pipeline of the file at the path (with its extension made ".tvp"),
// or empty: silently for an empty path or one holding a NUL character,
// nothing there, anything but a readable regular file, or fewer than 4
// bytes; after logging "Could not parse input." (Error) for a body that
// does not parse or lacks a required field. Throws Bad_cast_to when the length field exceeds 2147483647.
std::shared_ptr<pb::controlmessages::v1::Pipeline> read_pipeline_file(std::filesystem::path path);

// Writes the pipeline to the path (with its extension made ".tvp"); true
// when the whole record is on disk there. False for an empty path or one
// holding a NUL character (nothing logged) and after a logged failure to
// create, write or close the file; a failed write leaves an existing file
// unchanged.
bool write_pipeline_file(const pb::controlmessages::v1::Pipeline& pipeline, std::filesystem::path path);

} // namespace tavin::msg::controlmessages::v1
