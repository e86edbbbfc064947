/*
 * Parses the command line and the configuration file twice, because extensions are loaded between
 * the passes and bring options of their own. The quiet pass fills the shared variables(), while
 * the full pass parses everything again into a local map. Help, version and key output depend on
 * the command line alone and end the run before the full pass reads the file. The remaining steps
 * work on the merged values, and a std::exception on the way becomes a message and exit code 1.
 */
#include "tavin/po/detail/parse_steps.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <boost/algorithm/string/join.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "tavin/core/system_version.h"
#include "tavin/ext/openssl/crypto/rsa_key.h"
#include "tavin/log/entry.h"
#include "tavin/log/stdout_sink_option.h"
#include "tavin/po/checked_value.h"
#include "tavin/po/options.h"
#include "tavin/po/path_value.h"
#include "tavin/util/app/application_info.h"
#include "tavin/util/app/application_info_singleton.h"
#include "tavin/util/app/build_info.h"

namespace tavin::po::detail {
namespace {

namespace bpo = boost::program_options;
namespace fs = boost::filesystem;

// The "General options" group with the description being parsed nested in it.
bpo::options_description general_options(const bpo::options_description& nested, const fs::path& settings_path) {
    auto general = make_options_description("General options");
    general.add_options()
        ("help", "Display help.")
        ("sdk-version", "Display the version of the Tavin SDK.")
        ("config", bpo::value<fs::path>()->default_value(settings_path), "The configuration file.")
        ("keygen", "Generate an 2048 bit public & private key.")
        ("min-thread-pool-size", po::value<std::uint32_t>()->default_value(10), "Minimum number of threads to use.");
    // add() copies the nested group, so options added to the original later would not appear here;
    // parse therefore builds this group anew for the full pass.
    general.add(nested);
    return general;
}

// Records the configured file as the settings path; the file to read is
// that one when it is a regular file, else "config.ini" in the working
// directory.
fs::path configuration_path(const bpo::variables_map& values, util::app::Application_info& info) {
    // The default from general_options keeps "config" present, but only once a parse result has
    // been stored in values; before that, as() would throw.
    const auto& configured = values["config"].as<fs::path>();
    info.set_settings_path(configured);
    boost::system::error_code ec;
    // The error_code overload returns false for a missing file instead of throwing. With "a.ini"
    // configured but absent, "a.ini" is still recorded while "config.ini" is returned.
    if (fs::is_regular_file(configured, ec)) return configured;
    return "config.ini";
}

// The options of the configuration file, or nothing when it cannot be read.
std::optional<bpo::parsed_options> parse_configuration_file(const fs::path& path,
                                                            const bpo::options_description& description,
                                                            bool log_reading) {
    boost::system::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream file(path.string());
    if (!file) return std::nullopt;
    if (log_reading) {
        log::Entry(log::Severity::Info)
            .write(format(Text::format("Reading configuration file '%s'."), fs::absolute(path, ec).string()));
    }
    // The final true lets unknown keys through marked as unregistered, so they can be reported and
    // are skipped by store() instead of ending the parse.
    return bpo::parse_config_file(file, description, true);
}

void report_unrecognised(const char* kind, const bpo::parsed_options& parsed) {
    // Positional tokens count as unrecognised: a stray "foo" is listed here, while an unknown
    // "--foo" on the command line has already thrown in the full pass.
    const auto tokens = bpo::collect_unrecognized(parsed.options, bpo::include_positional);
    if (tokens.empty()) return;
    std::cout << format(Text::format("Warning: Urecognized %s options: %s"), kind, boost::algorithm::join(tokens, " "))
                     .text
              << std::endl;
}

std::string version_banner() {
    const auto& date = util::app::build_date();
    const auto& versions = Enum_info<System_version>::instance();
    // The numbers are not padded: month 3 and day 7 print as "3.7", not "03.07".
    return format(Text::format("This program is based on the Tavin SDK, %s version %s.%s.%s.\n\nBranch %s, commit %s, %s.\n"),
                  versions.display_name(System_version::System_v2_silver_newt).text, std::to_string(date.year),
                  std::to_string(date.month), std::to_string(date.day), util::app::build_branch(),
                  util::app::build_short_revision(), boost::posix_time::to_iso_extended_string(util::app::build_time()))
        .text;
}

// Help, version and key generation, in this order; the first one given decides.
std::optional<Parse_result> act_on_general_options(const bpo::variables_map& values,
                                                   const bpo::options_description& description,
                                                   const Text& organisation, const Text& title) {
    if (values.count("help")) {
        std::cout << title.text << "\n\n"
                  << format(Text::format("Published by %s."), organisation.text).text << "\n\n"
                  << description << std::endl;
        return Parse_result{true, 0};
    }
    if (values.count("sdk-version")) {
        // The banner ends in its own line break, so it is only flushed; endl would add an empty
        // line.
        std::cout << version_banner() << std::flush;
        return Parse_result{true, 0};
    }
    if (values.count("keygen")) {
        // The private key goes to the one who asked for it, nowhere else.
        const auto [public_key, private_key] = ext::openssl::crypto::generate_rsa_key_pair();
        std::cout << public_key->text << "\n" << private_key->text << std::endl;
        return Parse_result{true, 0};
    }
    return std::nullopt;
}

Parse_result parse_error(const std::exception& error) {
    std::cout << format(Text::format("Error parsing program options: %s"), error.what()).text << std::endl;
    return Parse_result{true, 1};
}

} // namespace

Parse_result parse(int argc, const char* const argv[], const Text& organisation, const Text& title,
                   const Parse_steps& steps) {
    try {
        const auto info = util::app::Application_info_singleton::instance();

        // Quiet pass: fills po::variables() so that the extensions can be
        // found; ignores unknown options and acts on nothing.
        variables().clear();
        {
            const auto general = general_options(options(), info->settings_path());
            // Extension options are still unknown here; allow_unregistered() keeps them from
            // throwing, and store() skips them.
            bpo::store(bpo::command_line_parser(argc, argv).options(general).allow_unregistered().run(), variables());
            if (auto file = parse_configuration_file(configuration_path(variables(), *info), general, false))
                bpo::store(*file, variables());
        }

        // An extension that fails to load ends the program like a parse error.
        steps.load_extensions();
        // A copy, so that the extensions' groups do not end up in the process-wide registry.
        auto description = options();
        steps.add_extension_options(description);

        // Full pass.
        bpo::variables_map values;
        const auto general = general_options(description, info->settings_path());
        const auto command_line = bpo::command_line_parser(argc, argv).options(general).run();
        report_unrecognised("command line", command_line);
        // Must come before the file is stored, since a later store() replaces only defaulted
        // values. With 20 in the file, "--min-thread-pool-size=4" stays 4; without that argument
        // the default 10 becomes 20.
        bpo::store(command_line, values);

        if (auto result = act_on_general_options(values, general, organisation, title)) return *result;

        if (auto file = parse_configuration_file(configuration_path(values, *info), general, true)) {
            report_unrecognised("configuration file", *file);
            bpo::store(*file, values);  // values from the command line stay
        }

        steps.set_minimum_threads(values["min-thread-pool-size"].as<std::uint32_t>());
        // as() throws on an absent value, hence the count() check; the thread option above needs
        // none because its default is stored.
        if (values.count(log::stdout_sink_option_name))
            steps.install_stdout_sink(values[log::stdout_sink_option_name].as<log::Severity>());

        // Runs last, when values also holds the file's options; the result, stop or go on, is
        // returned unchanged.
        return steps.process_extension_options(values);
    } catch (const std::exception& e) {
        return parse_error(e);
    }
}

} // namespace tavin::po::detail
