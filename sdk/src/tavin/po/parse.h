#pragma once
// po::parse: reads the command line and the configuration file into the
// program options, once, on the main thread, right after the process
// singletons exist.
//
// Two passes: a quiet, tolerant pass fills po::variables() so that the
// extensions can be found and loaded; a strict pass with the extensions'
// option groups added answers the general options ("help", "sdk-version",
// "keygen"), reads the configuration file (command-line values win), warns
// about unrecognised options, sets the thread pool's minimum size and
// installs the standard-output log sink. Parse errors, help, the version
// banner and a generated key pair go to standard output.
//
// The configuration file is "config" (default: the application's settings
// file); when no regular file is there, "config.ini" in the working
// directory is read instead. The file actually read is logged at Info.
//
// What parsing does beyond the option machinery (the settings path, the
// version banner, key generation, the extensions, the thread pool, the log
// sink) is handed in as Parse_steps by the application, which binds them
// to the process singletons (gui::app::program_option_steps); tests bind
// their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include "tavin/core/text.h"
#include "tavin/log/severity.h"
#include "tavin/po/parse_result.h"

namespace tavin::po {

struct Parse_steps {
    // The default of "config": the application's settings file.
    std::function<boost::filesystem::path()> settings_path;
    // Records the configured "config" path as the settings file.
    std::function<void(const boost::filesystem::path&)> set_settings_path;
    // The text printed for "sdk-version".
    std::function<std::string()> version_banner;
    // The text printed for "keygen": a new public and private key.
    std::function<std::string()> generate_key_pair;

    // Runs after the quiet pass.
    std::function<void()> load_extensions;
    // Adds the extensions' option groups to the description of the full pass.
    std::function<void(boost::program_options::options_description&)> add_extension_options;
    // Lets the extensions answer the parsed options: an exit code ends the
    // program with it.
    std::function<std::optional<std::int32_t>(const boost::program_options::variables_map&)>
        process_extension_options;

    std::function<void(std::uint32_t)> set_minimum_threads;
    std::function<void(log::Severity)> install_stdout_sink;
};

// The organisation name and the program title head the help text. Returns
// stop with exit code 0 after help, version and key generation, the exit
// code of the extensions when they give one, stop with exit code 1 after a
// parse error (printed as "Error parsing program options: %s"), else go on.
// Any standard exception out of a step is such a parse error.
Parse_result parse(int argc, const char* const argv[], const Text& organisation, const Text& title,
                   const Parse_steps& steps);

} // namespace tavin::po
