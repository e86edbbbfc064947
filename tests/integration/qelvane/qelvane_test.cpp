// Runs the built qelvane executable with its data directory in a temporary
// folder and checks what it prints and how it ends.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "qelvane_fixture.h"

namespace tavin::test {
namespace {

namespace fs = std::filesystem;

TEST_F(QelvaneTest, HelpShowsTitleOrganisationAndOptionGroups) {
    const auto run = qelvane({"--help"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(std::regex_search(run.out, std::regex("Qelvane \\(Silver Newt [0-9]+\\.[0-9]+\\.[0-9]+\\)\n\n"
                                                      "Published by Tavinworks\\.\n\nGeneral options:\n")))
        << run.out;
    for (const char* part : {"--help", "--sdk-version", "--config arg", "--keygen", "--min-thread-pool-size arg (=10)",
                             "--log-to-stdout arg", "Extension framework:", "--extensions-path", "--print-extensions"})
        EXPECT_TRUE(contains(run.out, part)) << part << "\n" << run.out;
    // The default configuration file lies in the data directory.
    EXPECT_TRUE(contains(run.out, settings_file().string())) << run.out;
    EXPECT_FALSE(contains(run.out, "use count is not zero")) << run.out;
}

TEST_F(QelvaneTest, VersionBanner) {
    const auto run = qelvane({"--sdk-version"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("(^|\n)This program is based on the Tavin SDK, Silver Newt version [0-9]+\\.[0-9]+\\.[0-9]+\\.\n\n"
                            "Branch [^ ]+, commit [0-9a-f]{9}, 20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.\n")))
        << run.out;
}

TEST_F(QelvaneTest, KeygenPrintsA2048BitPairThatOpensslAccepts) {
    const auto run = qelvane({"--keygen"});
    EXPECT_EQ(run.exit_code, 0);
    std::ofstream(dir.path() / "keys.pem") << run.out;
    const std::string keys = shell_quote((dir.path() / "keys.pem").string());
    EXPECT_EQ(shell("openssl rsa -in " + keys + " -check -noout 2>&1").out, "RSA key ok\n");
    const auto private_text = shell("openssl rsa -in " + keys + " -noout -text 2>&1").out;
    EXPECT_TRUE(contains(private_text, "Private-Key: (2048 bit, 2 primes)")) << private_text;
    const auto private_modulus = shell("openssl rsa -in " + keys + " -noout -modulus 2>&1").out;
    const auto public_modulus = shell("openssl rsa -RSAPublicKey_in -in " + keys + " -noout -modulus 2>&1").out;
    EXPECT_TRUE(contains(private_modulus, "Modulus=")) << private_modulus;
    EXPECT_EQ(public_modulus, private_modulus);
    // The private key appears once: printed, never logged.
    const auto first = run.out.find("-----BEGIN RSA PRIVATE KEY-----");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(run.out.find("-----BEGIN RSA PRIVATE KEY-----", first + 1), std::string::npos);
}

TEST_F(QelvaneTest, UnknownOptionIsAParseError) {
    const auto run = qelvane({"--no-such-option"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.out, "Error parsing program options: unrecognised option '--no-such-option'\n")) << run.out;
}

TEST_F(QelvaneTest, PositionalWordAndUnknownConfigurationLineAreReported) {
    write_settings("foo=bar\n");
    const auto run = run_until_signalled(without_services({"word"}), SIGTERM);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(contains(run.out, "Warning: Urecognized command line options: word\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "Warning: Urecognized configuration file options: foo bar\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "Reading configuration file '" + settings_file().string() + "'.")) << run.out;
    EXPECT_TRUE(fs::is_directory(dir.path() / "Tavinworks" / "qelvane" / "user_data"));
}

// The pool logs its size when it stops at exit: the minimum from the
// options plus the one thread the period timer had blocked.
// The number of threads the pool reported when it stopped, or -1.
int stopped_pool_size(const std::string& out) {
    static const std::regex line(R"(\[Debug\] \[1x\] Stopping thread pool with (\d+) threads)");
    std::smatch match;
    return std::regex_search(out, match, line) ? std::stoi(match[1].str()) : -1;
}

TEST_F(QelvaneTest, ThreadPoolSizeFromTheCommandLineBeatsTheConfigurationFile) {
    // The pool holds at least the configured minimum; the period timer's
    // blocking run adds one thread once it has started, which may or may
    // not have happened before the program ends.
    write_settings("min-thread-pool-size=12\n");
    auto run = run_until_signalled(without_services({"--log-to-stdout", "Debug"}), SIGTERM);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GE(stopped_pool_size(run.out), 12) << run.out;
    EXPECT_LE(stopped_pool_size(run.out), 13) << run.out;

    run = run_until_signalled(without_services({"--log-to-stdout", "Debug", "--min-thread-pool-size", "14"}), SIGTERM);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GE(stopped_pool_size(run.out), 14) << run.out;
    EXPECT_LE(stopped_pool_size(run.out), 15) << run.out;
}

TEST_F(QelvaneTest, ThreadPoolSizeTheTypeCannotHoldIsAParseError) {
    auto run = qelvane({"--min-thread-pool-size", "-1"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.out, "Error parsing program options: the argument ('-1') for option "
                                  "'--min-thread-pool-size' is invalid\n"))
        << run.out;
    write_settings("min-thread-pool-size=4294967296\n");
    run = qelvane({});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.out, "Error parsing program options: the argument ('4294967296') for option "
                                  "'min-thread-pool-size' is invalid\n"))
        << run.out;
}

TEST_F(QelvaneTest, LogToStdoutInstallsTheSinkWithItsMinimumSeverity) {
    // Without a sink the logging library prints every record in its own form.
    auto run = run_until_signalled(without_services({}), SIGTERM);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(contains(run.out, "Stopping thread pool")) << run.out;

    // The sink at Warning drops the pool's Debug lines.
    run = run_until_signalled(without_services({"--log-to-stdout", "Warning"}), SIGTERM);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(contains(run.out, "Stopping thread pool")) << run.out;

    run = qelvane({"--log-to-stdout", "info"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.out, "Error parsing program options: tavin: Unable to convert 'info' to enum value.\n"))
        << run.out;
}

// The group "Application" and its values, on the command line and in the
// configuration file.
TEST_F(QelvaneTest, ApplicationOptions) {
    // Help ends the program before GStreamer starts: no registry is written.
    const auto cache = dir.path() / "cache";
    environment.push_back("XDG_CACHE_HOME=" + cache.string());
    auto run = qelvane({"--help"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(std::regex_search(run.out, std::regex("(^|\n)Qelvane \\(Silver Newt [0-9]+\\.[0-9]+\\.[0-9]+\\)\n")))
        << run.out;
    EXPECT_TRUE(contains(run.out, "Application:\n"
                                  "  --multimedia-framework arg (=qtav)    Multimedia framework used by the \n"
                                  "                                        application.:\n"
                                  "                                          qtav: QtAV: \n"
                                  "                                          gstreamer: GStreamer: \n"
                                  "  --high_dpi_scaling arg (=off)         Enable high dpi scaling:\n"))
        << run.out;
    EXPECT_FALSE(fs::exists(cache / "gstreamer-1.0")) << "GStreamer started";

    struct Refused {
        std::vector<std::string> arguments;
        const char* error;
    };
    for (const auto& [arguments, error] :
         {Refused{{"--multimedia-framework", "GStreamer"}, "Unable to convert 'GStreamer' to enum value."},
          Refused{{"--multimedia-framework", "qt"}, "Unable to convert 'qt' to enum value."},
          Refused{{"--high_dpi_scaling", "yes"}, "Unable to convert 'yes' to enum value."}}) {
        run = qelvane(arguments);
        EXPECT_EQ(run.exit_code, 1) << arguments[1];
        EXPECT_TRUE(contains(run.out, std::string("Error parsing program options: tavin: ") + error)) << run.out;
    }
}

// The GStreamer framework, chosen in the configuration file, loads the
// system's Qt video plug-in; the default does not.
TEST_F(QelvaneTest, GstreamerFromTheConfigurationFileLoadsTheQtVideoPlugIn) {
    environment.insert(environment.end(), {"GST_DEBUG=GST_PLUGIN_LOADING:4", "GST_DEBUG_NO_COLOR=1"});
    const std::regex loaded("plugin \"[^\"]*/libgstqmlgl\\.so\" loaded");
    auto run = run_until_signalled(without_services({}), SIGTERM);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(contains(run.out, "No display: running without the user interface.\n")) << run.out;
    EXPECT_FALSE(std::regex_search(run.out, loaded)) << run.out;

    write_settings("multimedia-framework=gstreamer\n");
    run = run_until_signalled(without_services({}), SIGTERM);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(std::regex_search(run.out, loaded)) << run.out;
}

TEST_F(QelvaneTest, PrintExtensionsEndsTheProgram) {
    const auto run = qelvane({"--print-extensions", "--print-extensions-settings"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(contains(run.out, "Capabilities for extension")) << run.out;
}

} // namespace
} // namespace tavin::test
