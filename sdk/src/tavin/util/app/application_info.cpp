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

boost::filesystem::path user_data_directory() {
    if (const char* appdata = environment("APPDATA")) return appdata;
    if (const char* xdg = environment("XDG_DATA_HOME")) return xdg;
    if (const char* home = environment("HOME")) return boost::filesystem::path(home) / ".local" / "share";
    throw std::invalid_argument("Environment variable APPDATA not set.");
}

std::string make_instance_id() {
    boost::uuids::random_generator generate;
    return boost::uuids::to_string(generate());
}

} // namespace

boost::filesystem::path organisation_data_path() { return user_data_directory() / organisation_name; }

Application_info::Application_info() : Application_info(boost::dll::program_location()) {}

Application_info::Application_info(const boost::filesystem::path& program_path)
    : program_name_(program_path.stem().string()), instance_id_(make_instance_id()) {
    settings_path_ = default_settings_path();
    // Missing directories show up later, where a file in them is opened.
    boost::system::error_code ignored;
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
