/*
 * Appends the suffix to a copy of the stem through one shared helper; with replace_extension
 * instead, the stems "cam.front" and "cam.rear" would both end up as "cam.dat".
 */
#include "tavin/msg/container/v1/recording_file_names.h"

namespace tavin::msg::container::v1 {

namespace {

std::filesystem::path with_suffix(const std::filesystem::path& stem, const char* suffix) {
    std::filesystem::path path = stem;
    path += suffix;
    return path;
}

} // namespace

std::filesystem::path data_file_name(const std::filesystem::path& stem) { return with_suffix(stem, ".dat"); }
std::filesystem::path index_file_name(const std::filesystem::path& stem) { return with_suffix(stem, ".idx"); }
std::filesystem::path cache_file_name(const std::filesystem::path& stem) { return with_suffix(stem, ".cache"); }

} // namespace tavin::msg::container::v1
