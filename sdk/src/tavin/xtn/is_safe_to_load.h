#pragma once
// tavin::xtn::is_safe_to_load: whether a directory or library found in a
// default extension place (see xtn::Extension_search) may be used: with
// links resolved it lies inside the place, neither group nor others may
// write it, and it belongs to root or to the running user. Otherwise a
// Warning names the path and the reason:
//
//   Skipping extension path '%s': it leads out of '%s'.
//   Skipping extension path '%s': it is writable by group or others.
//   Skipping extension path '%s': it is owned by neither root nor the running user.
//
// A path whose status cannot be read is unsafe as well ("it cannot be read: %s").

#include <filesystem>

namespace tavin::xtn {

// `root` is the place's canonical path.
bool is_safe_to_load(const std::filesystem::path& path, const std::filesystem::path& root);

} // namespace tavin::xtn
