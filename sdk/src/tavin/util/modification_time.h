#pragma once
// The modification time of a file or directory in whole seconds since
// 1970-01-01 UTC, as the file system reports it (symbolic links followed).

#include <cstdint>
#include <filesystem>

namespace tavin::util {

// Throws std::filesystem::filesystem_error when the status cannot be read.
std::int64_t modification_time(const std::filesystem::path& path);

} // namespace tavin::util
