#include "tavin/po/parse.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <boost/algorithm/string/join.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "tavin/log/entry.h"
#include "tavin/po/checked_value.h"
#include "tavin/po/options.h"
#include "tavin/po/path_value.h"
#include "tavin/po/stdout_sink_option.h"

namespace tavin::po {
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
    general.add(nested);
    return general;
}

// Records the configured file as the settings path; the file to read is
// that one when it is a regular file, else "config.ini" in the working
// directory.
fs::path configuration_path(const bpo::variables_map& values, const Parse_steps& steps) {
    const auto& configured = values["config"].as<fs::path>();
    steps.set_settings_path(configured);
    boost::system::error_code ec;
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
    return bpo::parse_config_file(file, description, true);
}

void report_unrecognised(const char* kind, const bpo::parsed_options& parsed) {
    const auto tokens = bpo::collect_unrecognized(parsed.options, bpo::include_positional);
    if (tokens.empty()) return;
    std::cout << format(Text::format("Warning: Urecognized %s options: %s"), kind, boost::algorithm::join(tokens, " "))
                     .text
              << std::endl;
}

// Help, version and key generation, in this order; the first one given decides.
std::optional<Parse_result> act_on_general_options(const bpo::variables_map& values,
                                                   const bpo::options_description& description,
                                                   const Text& organisation, const Text& title,
                                                   const Parse_steps& steps) {
    if (values.count("help")) {
        std::cout << title.text << "\n\n"
                  << format(Text::format("Published by %s."), organisation.text).text << "\n\n"
                  << description << std::endl;
        return Parse_result{true, 0};
    }
    if (values.count("sdk-version")) {
        std::cout << steps.version_banner() << std::flush;
        return Parse_result{true, 0};
    }
    if (values.count("keygen")) {
        // The private key goes to the one who asked for it, nowhere else.
        std::cout << steps.generate_key_pair() << std::endl;
        return Parse_result{true, 0};
    }
    return std::nullopt;
}

Parse_result parse_error(const std::string& what) {
    std::cout << format(Text::format("Error parsing program options: %s"), what).text << std::endl;
    return Parse_result{true, 1};
}

} // namespace

Parse_result parse(int argc, const char* const argv[], const Text& organisation, const Text& title,
                   const Parse_steps& steps) {
    try {
        // Quiet pass: fills po::variables() so that the extensions can be
        // found; ignores unknown options and acts on nothing.
        variables().clear();
        {
            const auto general = general_options(options(), steps.settings_path());
            bpo::store(bpo::command_line_parser(argc, argv).options(general).allow_unregistered().run(), variables());
            if (auto file = parse_configuration_file(configuration_path(variables(), steps), general, false))
                bpo::store(*file, variables());
        }

        // Extension code that throws while it is loaded, adds its options or
        // answers them ends the program like a parse error.
        steps.load_extensions();
        auto description = options();
        steps.add_extension_options(description);

        // Full pass.
        bpo::variables_map values;
        const auto general = general_options(description, steps.settings_path());
        const auto command_line = bpo::command_line_parser(argc, argv).options(general).run();
        report_unrecognised("command line", command_line);
        bpo::store(command_line, values);

        if (auto result = act_on_general_options(values, general, organisation, title, steps)) return *result;

        if (auto file = parse_configuration_file(configuration_path(values, steps), general, true)) {
            report_unrecognised("configuration file", *file);
            bpo::store(*file, values);  // values from the command line stay
        }

        steps.set_minimum_threads(values["min-thread-pool-size"].as<std::uint32_t>());
        if (values.count(stdout_sink_option_name))
            steps.install_stdout_sink(values[stdout_sink_option_name].as<log::Severity>());

        if (const auto code = steps.process_extension_options(values)) return Parse_result{true, *code};
        return Parse_result{};
    } catch (const std::exception& e) {
        return parse_error(e.what());
    } catch (...) {
        // Extension code may throw anything.
        return parse_error("unknown exception");
    }
}

} // namespace tavin::po
