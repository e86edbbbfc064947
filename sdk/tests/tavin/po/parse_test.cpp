#include "tavin/po/parse.h"

#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tavin/gui/app/program_option_steps.h"
#include "tavin/po/options.h"
#include "tavin/util/app/application_info.h"
#include "tavin/util/app/application_info_singleton.h"
#include "tavin/util/time_duration_validators.h"
#include "tavin/util/valid_wrapper.h"

namespace tavin::po {
namespace {

namespace bpo = boost::program_options;
using Positive_duration =
    util::Valid_wrapper<boost::posix_time::time_duration, util::Positive_time_duration_validator>;

// A group of the kind other subsystems register.
bool register_test_options() {
    auto group = make_options_description("Test group");
    group.add_options()("test-period", bpo::value<Positive_duration>(), "A period.")(
        "test-name", bpo::value<std::string>()->default_value("none"), "A name.");
    options().add(group);
    return true;
}
const bool registered = register_test_options();

struct Outcome {
    Parse_result result;
    std::string out;
};

class ParseTest : public testing::Test {
protected:
    ParseTest() {
        steps.load_extensions = [this] {
            calls.push_back("load");
            if (load_error) throw std::runtime_error(*load_error);
            if (load_throws_other) throw 42;
        };
        steps.add_extension_options = [this](bpo::options_description& d) {
            calls.push_back("add");
            if (extension_group) d.add(*extension_group);
        };
        steps.process_extension_options = [this](const bpo::variables_map& values) -> std::optional<std::int32_t> {
            calls.push_back("process");
            if (values.count("ext-stop")) return 7;
            return std::nullopt;
        };
        steps.set_minimum_threads = [this](std::uint32_t n) { minimum_threads = n; };
        steps.install_stdout_sink = [this](log::Severity s) { sink = s; };
    }

    Outcome parse_arguments(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "qelvane");
        std::vector<const char*> argv;
        for (const auto& a : arguments) argv.push_back(a.c_str());
        testing::internal::CaptureStdout();
        Outcome run;
        run.result = parse(static_cast<int>(argv.size()), argv.data(), Text::format("Tavinworks"),
                                   Text("Qelvane (Silver Newt 21.2.10)"), steps);
        run.out = testing::internal::GetCapturedStdout();
        return run;
    }

    void write_settings(const std::string& content) {
        std::ofstream(info->settings_path().string()) << content;
    }

    test::Temp_dir dir;
    test::Scoped_env appdata{"APPDATA", dir.path().c_str()};
    test::Scoped_working_directory working_directory{dir.path()};
    std::shared_ptr<util::app::Application_info> info = util::app::Application_info_singleton::instance();

    // The application's steps, with the extensions, the pool and the sink
    // replaced by recorders.
    Parse_steps steps = gui::app::program_option_steps();
    std::vector<std::string> calls;
    std::optional<std::string> load_error;
    bool load_throws_other = false;
    std::optional<bpo::options_description> extension_group;
    std::optional<std::uint32_t> minimum_threads;
    std::optional<log::Severity> sink;
};

TEST_F(ParseTest, NoArgumentsGoOnWithTheDefaults) {
    const auto run = parse_arguments({});
    EXPECT_FALSE(run.result.stop);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(minimum_threads, 10u);
    EXPECT_EQ(sink, std::nullopt);
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "add", "process"}));
    // The quiet pass filled the process-wide values.
    EXPECT_EQ(variables()["test-name"].as<std::string>(), "none");
    EXPECT_EQ(variables()["config"].as<boost::filesystem::path>(), info->settings_path());
}

TEST_F(ParseTest, HelpListsEveryGroupUnderTheTitle) {
    extension_group.emplace(make_options_description("From an extension"));
    extension_group->add_options()("ext-stop", "Stop.");
    const auto run = parse_arguments({"--help", "--sdk-version", "--min-thread-pool-size", "3"});
    EXPECT_TRUE(run.result.stop);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.out.rfind("Qelvane (Silver Newt 21.2.10)\n\nPublished by Tavinworks.\n\nGeneral options:\n", 0), 0u)
        << run.out;
    for (const char* expected :
         {"--help", "Display help.", "--sdk-version", "--config arg", "--keygen", "Generate an 2048 bit public & private",
          "--min-thread-pool-size arg (=10)", "--log-to-stdout arg", "Log to stdout. Specify the minimum", "Fatal: Fatal: Errors from which",
          "Extension framework:", "--extensions-path", "--print-extensions-settings", "Test group:", "--test-name arg (=none)",
          "From an extension:", "--ext-stop"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("This program is based"), std::string::npos);
    // The early exit applies nothing.
    EXPECT_EQ(minimum_threads, std::nullopt);
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "add"}));
}

TEST_F(ParseTest, VersionBannerIsExactlyTwoLinesWithAnEmptyLineBetween) {
    const auto run = parse_arguments({"--sdk-version"});
    EXPECT_TRUE(run.result.stop);
    EXPECT_EQ(run.result.exit_code, 0);
    const std::regex banner(
        "This program is based on the Tavin SDK, Silver Newt version [1-9]?[0-9]\\.[1-9][0-2]?\\.[1-9][0-9]?\\.\n\n"
        "Branch [^ ]+, commit [0-9a-f]{9}, 20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.\n");
    EXPECT_TRUE(std::regex_match(run.out, banner)) << run.out;
}

TEST_F(ParseTest, ErrorsEndWithExitCode1) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"--no-such-option"}, "Error parsing program options: unrecognised option '--no-such-option'\n"},
        {{"--help", "--no-such-option"}, "Error parsing program options: unrecognised option '--no-such-option'\n"},
        {{"--min-thread-pool-size", "many"},
         "Error parsing program options: the argument ('many') for option '--min-thread-pool-size' is invalid\n"},
        {{"--test-period", "00:00:00"},
         "Error parsing program options: tavin::util: The duration must be strictly positive.\n"},
        {{"--log-to-stdout", "info"}, "Error parsing program options: tavin: Unable to convert 'info' to enum value.\n"},
        {{"--min-thread-pool-size"},
         "Error parsing program options: the required argument for option '--min-thread-pool-size' is missing\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        calls.clear();
        const auto run = parse_arguments(c.arguments);
        EXPECT_TRUE(run.result.stop);
        EXPECT_EQ(run.result.exit_code, 1);
        EXPECT_EQ(run.out, c.out);
    }
    // A bad value of a known option fails in the quiet pass, before any
    // extension is loaded.
    EXPECT_TRUE(calls.empty());
}

TEST_F(ParseTest, FailingExtensionLoadIsAParseError) {
    load_error = "extension library is broken";
    const auto run = parse_arguments({});
    EXPECT_TRUE(run.result.stop);
    EXPECT_EQ(run.result.exit_code, 1);
    EXPECT_EQ(run.out, "Error parsing program options: extension library is broken\n");
    EXPECT_EQ(minimum_threads, std::nullopt);

    // Extension code may throw what is no standard exception.
    load_error.reset();
    load_throws_other = true;
    const auto other = parse_arguments({});
    EXPECT_EQ(other.result.exit_code, 1);
    EXPECT_EQ(other.out, "Error parsing program options: unknown exception\n");
}

TEST_F(ParseTest, ExtensionOptionsAreParsedAndAnExtensionMayStop) {
    extension_group.emplace(make_options_description("From an extension"));
    extension_group->add_options()("ext-stop", "Stop.");
    const auto run = parse_arguments({"--ext-stop"});
    EXPECT_TRUE(run.result.stop);
    EXPECT_EQ(run.result.exit_code, 7);
    EXPECT_EQ(minimum_threads, 10u);
}

TEST_F(ParseTest, PositionalWordsAreReportedAndParsingGoesOn) {
    const auto run = parse_arguments({"word", "--min-thread-pool-size", "3", "other"});
    EXPECT_FALSE(run.result.stop);
    EXPECT_EQ(run.out, "Warning: Urecognized command line options: word other\n");
    EXPECT_EQ(minimum_threads, 3u);
}

TEST_F(ParseTest, ConfigurationFileAddsValuesAndTheCommandLineWins) {
    write_settings("foo=bar\nmin-thread-pool-size=4\nlog-to-stdout=Warning\ntest-name=file\n[sec]\nx=1\n");
    auto run = parse_arguments({"--test-name", "command"});
    EXPECT_FALSE(run.result.stop);
    EXPECT_NE(run.out.find("Reading configuration file '" + info->settings_path().string() + "'."), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Warning: Urecognized configuration file options: foo bar sec.x 1\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(minimum_threads, 4u);
    EXPECT_EQ(sink, log::Severity::Warning);
    EXPECT_EQ(variables()["test-name"].as<std::string>(), "command");

    run = parse_arguments({"--min-thread-pool-size", "3"});
    EXPECT_EQ(minimum_threads, 3u);
}

TEST_F(ParseTest, ConfigNamingADirectoryReadsConfigIniFromTheWorkingDirectory) {
    boost::filesystem::create_directories(boost::filesystem::path(dir.path().string()) / "somewhere");
    std::ofstream((dir / "config.ini").string()) << "min-thread-pool-size=5\n";
    const auto run = parse_arguments({"--config", (dir / "somewhere").string()});
    EXPECT_FALSE(run.result.stop);
    EXPECT_EQ(minimum_threads, 5u);
    EXPECT_NE(run.out.find("Reading configuration file '" + (dir / "config.ini").string() + "'."), std::string::npos)
        << run.out;
    // The named path is still the settings path.
    EXPECT_EQ(info->settings_path(), boost::filesystem::path((dir / "somewhere").string()));
}

TEST_F(ParseTest, ConfigPathWithABlankIsRead) {
    std::ofstream((dir / "my settings.ini").string()) << "min-thread-pool-size=6\n";
    const auto run = parse_arguments({"--config", (dir / "my settings.ini").string()});
    EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
    EXPECT_EQ(minimum_threads, 6u);
}

TEST_F(ParseTest, KeygenPrintsTheKeyPairOnly) {
    const auto run = parse_arguments({"--keygen", "--min-thread-pool-size", "3"});
    EXPECT_TRUE(run.result.stop);
    EXPECT_EQ(run.result.exit_code, 0);
    const std::regex pair(
        "-----BEGIN RSA PUBLIC KEY-----\n[A-Za-z0-9+/=\n]+-----END RSA PUBLIC KEY-----\n\n"
        "-----BEGIN RSA PRIVATE KEY-----\n[A-Za-z0-9+/=\n]+-----END RSA PRIVATE KEY-----\n\n");
    EXPECT_TRUE(std::regex_match(run.out, pair)) << run.out;
    EXPECT_EQ(minimum_threads, std::nullopt);
}

} // namespace
} // namespace tavin::po
