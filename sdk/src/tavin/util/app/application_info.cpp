/*
 * Derives the program's name and per-user paths from the executable's path and the environment.
 * The path methods build on organisation_data_path, so they read the environment again at each
 * call, while name, instance identifier and settings path are stored. Constructing the object also
 * creates the program's directories.
 */
#include "tavin/util/app/application_info.h"

#include <cstdlib>
#include <stdexcept>

#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace tavin::util::app {
namespace {

const char* organisation_name = "Tavinworks";

// A set, non-empty environment variable, or null.
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The first variable that is set and not empty wins; an empty one falls through to the next. With
// only HOME=/home/u the result is /home/u/.local/share.
std::optional<boost::filesystem::path> user_data_directory() {
    if (const char* appdata = environment("APPDATA")) return boost::filesystem::path(appdata);
    if (const char* xdg = environment("XDG_DATA_HOME")) return boost::filesystem::path(xdg);
    if (const char* home = environment("HOME")) return boost::filesystem::path(home) / ".local" / "share";
    return std::nullopt;
}

std::string make_instance_id() {
    boost::uuids::random_generator generate;
    return boost::uuids::to_string(generate());
}

} // namespace

std::optional<boost::filesystem::path> find_organisation_data_path() {
    auto directory = user_data_directory();
    if (directory) *directory /= organisation_name;
    return directory;
}

boost::filesystem::path organisation_data_path() {
    auto path = find_organisation_data_path();
    // Reached only when none of the three variables gave a directory.
    if (!path) throw std::invalid_argument("Environment variable APPDATA not set.");
    return *path;
}

Application_info::Application_info() : Application_info(boost::dll::program_location()) {}

// For /opt/bin/viewer the program name is "viewer". It must be set before the body runs, since
// every path below contains it. Without a data directory, default_settings_path throws and no
// object comes into being.
Application_info::Application_info(const boost::filesystem::path& program_path)
    : program_name_(program_path.stem().string()), instance_id_(make_instance_id()) {
    settings_path_ = default_settings_path();
    // Missing directories show up later, where a file in them is opened.
    boost::system::error_code ignored;
    // The error code overload keeps a failed creation from throwing.
    boost::filesystem::create_directories(application_data_path(), ignored);
    boost::filesystem::create_directories(user_data_path(), ignored);
}

boost::filesystem::path Application_info::default_settings_path() const {
    return (organisation_data_path() / program_name_).replace_extension(".ini");
}

boost::filesystem::path Application_info::application_data_path() const {
    return organisation_data_path() / program_name_;
}

boost::filesystem::path Application_info::presentation_settings_path() const {
    return application_data_path() / "presentation.json";
}

boost::filesystem::path Application_info::user_data_path() const { return application_data_path() / "user_data"; }

} // namespace tavin::util::app
