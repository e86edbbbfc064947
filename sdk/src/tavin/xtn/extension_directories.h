#pragma once
// The extension directories found on the search paths: every directory
// that holds a settings file "extension_settings.json", with its parsed
// settings, ordered by path (element by element, so a directory comes
// before its subdirectories).
//
// Each search path is walked depth first: the directory's own settings
// first, then each subdirectory in listing order, links followed. The walk
// remembers the canonical directories it has entered, so a path given
// twice or a link loop reaches each directory once (under the first path
// that reached it). In a restricted search it also leaves out what
// xtn::is_safe_to_load refuses.
//
// Reports, all at Warning:
//   Extensions path '%s' is not a directory.     (a path that is not a
//       directory, or a directory that cannot be listed)
//   No valid extension settings at '%s': %s      (the directory stays, with
//       empty settings, so it is not enabled)
// and at Info "Looking for extensions in directory '%s'." per search path.

#include <filesystem>
#include <map>
#include <optional>

#include <boost/property_tree/ptree.hpp>

#include "tavin/xtn/extension_search.h"

namespace tavin::xtn {

struct Extension_directory {
    boost::property_tree::ptree settings;
    // The canonical search path of a restricted search: the directory's
    // libraries are loaded only when xtn::is_safe_to_load allows them.
    std::optional<std::filesystem::path> restricted_root;
};

using Extension_directories = std::map<std::filesystem::path, Extension_directory>;

Extension_directories find_extension_directories(const Extension_search& search);

} // namespace tavin::xtn
