#pragma once
// util::app::Application_info: who the running program is and where its
// per-user files live. Holds the program name, a random version-4 instance
// identifier made once per object (so once per process for the singleton)
// and the settings file path, and derives the application data directory,
// the presentation settings file and the user data directory from them.
//
// The per-user data directory is $APPDATA when set, otherwise
// $XDG_DATA_HOME or ~/.local/share; the organisation folder "Tavinworks"
// lies below it:
//
//   <data>/Tavinworks/<program>.ini                     settings file
//   <data>/Tavinworks/<program>/presentation.json       presentation settings
//   <data>/Tavinworks/<program>/user_data               user data
//
// Read-only after start-up except set_settings_path, which option parsing
// calls on the main thread before other threads read the settings path.

#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>

namespace tavin::util::app {

// The organisation's folder in the per-user data directory, read from the
// environment at each call. Throws std::invalid_argument "Environment
// variable APPDATA not set." when no data directory is known.
boost::filesystem::path organisation_data_path();
// The same, or nothing when no data directory is known.
std::optional<boost::filesystem::path> find_organisation_data_path();

class Application_info {
public:
    // Takes the running executable's path (/proc/self/exe); a failure throws
    // the library's error "boost::dll::program_location() failed".
    Application_info();
    // The same for the executable at `program_path`.
    explicit Application_info(const boost::filesystem::path& program_path);

    // The executable's file name without its last extension.
    const std::string& program_name() const noexcept { return program_name_; }
    // 36 characters: lower-case hexadecimal in groups 8-4-4-4-12.
    const std::string& instance_id() const noexcept { return instance_id_; }
    const boost::filesystem::path& settings_path() const noexcept { return settings_path_; }
    void set_settings_path(const boost::filesystem::path& path) { settings_path_ = path; }

    // Computed at each call; throw like organisation_data_path().
    // The settings file by default: the program name with ".ini" in the
    // organisation folder, whatever settings_path was set to.
    boost::filesystem::path default_settings_path() const;
    boost::filesystem::path application_data_path() const;
    boost::filesystem::path presentation_settings_path() const;
    boost::filesystem::path user_data_path() const;

private:
    std::string program_name_;
    std::string instance_id_;
    boost::filesystem::path settings_path_;
};

} // namespace tavin::util::app
