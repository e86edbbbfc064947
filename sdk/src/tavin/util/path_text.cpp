/*
 * Both path checks rest on one search for a NUL character over the full length of the text.
 */
#include "tavin/util/path_text.h"

namespace tavin::util {

bool is_path_text(std::string_view text) noexcept { return text.find('\0') == std::string_view::npos; }

std::optional<std::filesystem::path> path_from_text(std::string_view text) {
    if (!is_path_text(text)) return std::nullopt;
    return std::filesystem::path(text);
}

// native() carries its length, so characters behind a NUL are searched too.
bool holds_nul(const std::filesystem::path& path) noexcept { return !is_path_text(path.native()); }

} // namespace tavin::util
