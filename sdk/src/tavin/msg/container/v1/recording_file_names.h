#pragma once
// The three files of one recording stem: the data file (".dat"), the index
// file (".idx") and the cache file (".cache"). Each name is the stem's path
// text with the suffix appended; an extension-like part of the stem
// ("cam.front") is kept, never replaced.

#include <filesystem>

namespace tavin::msg::container::v1 {

std::filesystem::path data_file_name(const std::filesystem::path& stem);
std::filesystem::path index_file_name(const std::filesystem::path& stem);
std::filesystem::path cache_file_name(const std::filesystem::path& stem);

} // namespace tavin::msg::container::v1
