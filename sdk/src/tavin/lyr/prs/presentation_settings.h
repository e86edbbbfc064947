#pragma once
// The presentation settings: one JSON file, named by the program option
// "presentation-settings" (group "Presentation"), read once by the
// presentation layer into a settings tree that every node, transducer,
// presentation and data receiver gets a copy of. Each class reads its keys
// under "class.<fully qualified class name>.<key>"; a class that takes no
// keys warns when the tree holds settings for it (util::warn_unused_settings).
//
//   {"class": {"tavin::lyr::prs::Playback_clock_node": {"play-on-set-playback-time": false}}}
//
// A missing or malformed value keeps the reader's default, silently.
// Everything here only reads; any thread may call.

#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

namespace tavin::lyr::prs {

using Settings = boost::property_tree::ptree;

// "presentation-settings"
extern const char* const settings_file_option;

// The parsed value of "presentation-settings" (po::variables()); an empty
// path when the option is not there at all. Throws
// boost::bad_any_cast when it holds a value of another type.
boost::filesystem::path settings_file_path();

// The settings tree of the JSON file at the path. Nothing, without a log
// line, for an empty path or one that names no regular file; nothing, with
// the Error "Error reading settings file: %s", for a file that cannot be
// read or parsed.
std::optional<Settings> read_settings_file(const boost::filesystem::path& path);

// "class.<class_name>", the path of a class's settings.
std::string class_settings_path(const std::string& class_name);

// The text at "class.<class_name>.<key>", when there is one. Keys are
// compared case-sensitively.
std::optional<std::string> find_string_setting(const Settings& settings, const std::string& class_name,
                                               const std::string& key);
// The same, or the default.
std::string read_string_setting(const Settings& settings, const std::string& class_name, const std::string& key,
                                const std::string& default_value);
// "true", "false", "1" or "0", white space around allowed; any other text
// counts as missing.
std::optional<bool> read_bool_setting(const Settings& settings, const std::string& class_name,
                                      const std::string& key);

// Warns "Settings for '%s' available but not used." when the tree holds
// settings for a class that takes none.
void warn_unused_class_settings(const Settings& settings, const std::string& class_name);

} // namespace tavin::lyr::prs
