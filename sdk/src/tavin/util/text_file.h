#pragma once
// Small text files read whole and written whole or not at all: the bytes
// go to a new file beside the target, which is flushed to disk, closed and
// renamed over the target, so a failed write leaves the old file as it
// was. Bytes come back exactly as written (no line-end translation).
//
// The `_beneath` forms reach a file below a trusted directory without
// following any symbolic link on the way: each directory of `relative` and
// the file itself are opened relative to the one before, so a link swapped
// in after a path was checked is never followed out of the directory.
//
//   if (const auto error = util::write_text_file(path, text)) report(error.message());
//
// A path holding a NUL character names no file: reads give the empty
// string, writes EINVAL.
//
// Thread-safe; two writers of one file race on the file system, and the
// last rename wins whole.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tavin::util {

// The contents of the file when the path names a readable regular file
// (following links); otherwise the empty string.
std::string read_text_file(const std::filesystem::path& path);

// Creates the parent directories (failures show up as the write's error),
// then replaces the file with the bytes; a symbolic link as the path is
// followed, so the file it names is replaced. Empty on success.
[[nodiscard]] std::error_code write_text_file(const std::filesystem::path& path, std::string_view bytes);

// As read_text_file for `root` / `relative`; empty as well when a
// component of `relative` is a symbolic link or "..".
std::string read_text_file_beneath(const std::filesystem::path& root, const std::filesystem::path& relative);

// As write_text_file for `root` / `relative`, creating missing
// directories below `root`; refused (ELOOP) when a component of `relative`
// is a symbolic link, and (EACCES) when one is "..".
[[nodiscard]] std::error_code write_text_file_beneath(const std::filesystem::path& root,
                                                      const std::filesystem::path& relative, std::string_view bytes);

} // namespace tavin::util
