#pragma once
// Paths that arrive as text from outside (requests, catalogue entries,
// files). The kernel reads a path as a C string, so a NUL inside the text
// ends it early: a check that looked at the whole text ("..\0x" is a plain
// name) would not see what the kernel opens (".."). Such text is refused
// before anything else looks at it.
//
//   const auto path = util::path_from_text(request.path());
//   if (!path) return refuse("the path holds a NUL character");

#include <filesystem>
#include <optional>
#include <string_view>

namespace tavin::util {

// Whether the text can name a file: it holds no NUL character.
bool is_path_text(std::string_view text) noexcept;

// The path the text names; none when it holds a NUL.
std::optional<std::filesystem::path> path_from_text(std::string_view text);

// Whether the path holds a NUL character (so its c_str() is not the path).
bool holds_nul(const std::filesystem::path& path) noexcept;

} // namespace tavin::util
