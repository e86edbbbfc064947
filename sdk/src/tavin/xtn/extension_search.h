#pragma once
// Where the extension manager looks for extensions.
//
// The paths come from "extensions-path" when it was given (command line or
// configuration file), as the operator named them: loading them is what
// the operator asked for. Otherwise one default place is used: the build
// directory of a developer build (compiled in only when the build enables
// it), else the directory "extensions" beside the executable. A default
// place is restricted: the walk leaves out what a user other than root or
// the running user could have planted there (see xtn::is_safe_to_load).

#include <filesystem>
#include <optional>
#include <vector>

#include <boost/program_options/variables_map.hpp>

namespace tavin::xtn {

// The settings file of an extension directory.
inline constexpr const char* extension_settings_file_name = "extension_settings.json";
// The deploy directory, beside the executable.
inline constexpr const char* extensions_directory_name = "extensions";

struct Extension_search {
    std::vector<std::filesystem::path> paths;
    // Set for a default place.
    bool restricted = false;
};

// The developer build's extension directory, when compiled in.
std::optional<std::filesystem::path> build_extensions_directory();

// Logs at Info "Using build extensions path." or "Using deploy extensions
// path." for a default place, at Warning "Extensions path not specified."
// when there is none (no path then).
Extension_search resolve_extension_search(const boost::program_options::variables_map& first_pass,
                                          const std::filesystem::path& program_directory,
                                          const std::optional<std::filesystem::path>& build_directory);

} // namespace tavin::xtn
