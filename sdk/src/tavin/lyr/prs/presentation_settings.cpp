/*
 * Registers the program option that names the settings file, reads that file into a property tree,
 * and looks up values in it by class and key. Registration runs during static initialisation;
 * settings_file_path has a value to give only once po::variables() is filled, and
 * read_settings_file turns that path into a tree or nothing. The typed lookups go through
 * find_string_setting, so they agree on what counts as a missing key.
 */
#include "tavin/lyr/prs/presentation_settings.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/property_tree/json_parser.hpp>

#include "tavin/log/entry.h"
#include "tavin/po/options.h"
#include "tavin/util/app/application_info.h"
#include "tavin/util/settings.h"

namespace tavin::lyr::prs {

namespace fs = boost::filesystem;
namespace bpo = boost::program_options;

const char* const settings_file_option = "presentation-settings";

namespace {

// "presentation.json" in the application data directory, worked out the way
// util::app::Application_info does, without making the directories: this
// runs at static initialisation. The bare file name when no data directory
// is known.
fs::path default_settings_file_path() {
    const fs::path file_name = "presentation.json";
    boost::system::error_code error;
    const fs::path program = boost::dll::program_location(error);
    const auto data = util::app::find_organisation_data_path();
    if (error || !data) return file_name;
    return *data / program.stem() / file_name;
}

bool register_presentation_options() {
    auto group = po::make_options_description("Presentation");
    group.add_options()(settings_file_option, bpo::value<fs::path>()->default_value(default_settings_file_path()),
                        "The path to the file containing the settings for the presentation layer.");
    po::options().add(group);
    return true;
}

// Its initialiser is what runs the registration; nothing calls it explicitly.
const bool registered = register_presentation_options();

// With the dot as separator, class.tavin::lyr::prs::Playback_clock_node.play-on-set-playback-time
// splits into three steps. The colons do not split, but a dot inside a key would add a level.
Settings::path_type setting_path(const std::string& class_name, const std::string& key) {
    return Settings::path_type(class_settings_path(class_name) + "." + key, '.');
}

} // namespace

fs::path settings_file_path() {
    const auto& values = po::variables();
    const auto found = values.find(settings_file_option);
    if (found == values.end() || found->second.empty()) return {};
    return found->second.as<fs::path>();
}

std::optional<Settings> read_settings_file(const fs::path& path) {
    boost::system::error_code error;
    // The overload with an error code does not throw for a path that cannot be examined; it counts
    // as no regular file.
    if (path.empty() || !fs::is_regular_file(path, error)) return std::nullopt;
    try {
        Settings settings;
        boost::property_tree::read_json(path.string(), settings);
        return settings;
    } catch (const std::exception& e) {
        log::Entry(log::Severity::Error).write(format(Text::format("Error reading settings file: %s"), e.what()));
        return std::nullopt;
    }
}

std::string class_settings_path(const std::string& class_name) {
    return util::settings_class_key() + "." + class_name;
}

std::optional<std::string> find_string_setting(const Settings& settings, const std::string& class_name,
                                               const std::string& key) {
    const auto node = settings.get_child_optional(setting_path(class_name, key));
    if (!node) return std::nullopt;
    // A key that holds an object has no text of its own, so it is found as an empty string and not
    // as missing.
    return node->data();
}

std::string read_string_setting(const Settings& settings, const std::string& class_name, const std::string& key,
                                const std::string& default_value) {
    return find_string_setting(settings, class_name, key).value_or(default_value);
}

std::optional<bool> read_bool_setting(const Settings& settings, const std::string& class_name,
                                      const std::string& key) {
    auto text = find_string_setting(settings, class_name, key);
    if (!text) return std::nullopt;
    boost::algorithm::trim(*text);
    // Case matters: " 1 " is true after trimming, while "True" falls through and counts as
    // missing.
    if (*text == "true" || *text == "1") return true;
    if (*text == "false" || *text == "0") return false;
    return std::nullopt;
}

void warn_unused_class_settings(const Settings& settings, const std::string& class_name) {
    util::warn_unused_settings(settings, class_settings_path(class_name));
}

} // namespace tavin::lyr::prs
