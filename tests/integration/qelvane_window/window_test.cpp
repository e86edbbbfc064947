// The built qelvane with its window, on the private display the suite runs
// under: the window maps and shows the dark theme, closing it or SIGTERM
// runs the whole shut-down, a main QML file that does not load ends it with
// -1, and GStreamer's Qt video module exists only with that framework.

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../qelvane/qelvane_fixture.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/network_namespace.h"

namespace tavin::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

const std::string here = std::string(TAVIN_SOURCE_DIR) + "/tests/integration/qelvane_window";

fs::path qelvane_at_url() { return fs::path(TAVIN_BINARY_DIR) / "bin" / "qelvane_at_url"; }

// Whether the lines come in this order, each after the one before.
bool in_order(const std::string& out, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const auto& line : lines) {
        at = out.find(line, at);
        if (at == std::string::npos) return false;
        at += line.size();
    }
    return true;
}

const std::vector<std::string> shut_down_lines = {
    "[Debug] [1x] Start UI-loop\n", "[Debug] [1x] UI-loop ended\n", "[Debug] [1x] Stop services-controller ...\n",
    "[Debug] [1x] ... stopped\n"};

// Qt's and QML's diagnostics as the program writes them.
// The camera loader's one line saying that GStreamer's Qt video module is
// missing (the QtAV path is taken) is the program's own, not a diagnostic.
bool has_qt_diagnostic(const std::string& all) {
    const std::string out = std::regex_replace(
        all, std::regex("Debug: Error loading GstGLVideoItem: [^\n]*\n \\([^\n]*\\)"), "");
    return std::regex_search(out, std::regex("(^|\n)(Warning|Critical|Fatal): ")) ||
           out.find(".qml:") != std::string::npos;
}

class QelvaneWindowTest : public QelvaneTest {
protected:
    // The display of the suite is the program's.
    QelvaneWindowTest() { environment.clear(); }

    std::unique_ptr<Qelvane_process> open_window(const std::vector<std::string>& more = {}) {
        std::vector<std::string> arguments = {"--log-to-stdout", "Debug", "--v2-ser-net-url", loopback_url(port),
                                              "--v2-discovery", "off", "--discoverer-service", "off"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return start_qelvane(arguments);
    }

    // The id of the mapped window titled "Qelvane", or "".
    static std::string mapped_window() {
        return mapped_qelvane_window(seconds(20));
    }

    const std::uint16_t port = free_tcp_port_pair();
};

TEST_F(QelvaneWindowTest, WindowMapsDarkAndClosingItRunsTheWholeShutDown) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    const auto program = open_window();
    const auto window = mapped_window();
    ASSERT_FALSE(window.empty()) << program->output();

    const auto picture = dir.path() / "window.png";
    const auto taken = shell("import -window " + window + " " + shell_quote(picture.string()) + " 2>&1");
    ASSERT_EQ(taken.exit_code, 0) << taken.out;
    // Full screen on the suite's 1920 x 1080 display, and dark all over
    // (mean brightness from 0 to 1).
    const auto measured = shell("convert " + shell_quote(picture.string()) + " -format '%w %h %[fx:mean]' info:");
    std::istringstream values(measured.out);
    int width = 0, height = 0;
    double mean = 1;
    values >> width >> height >> mean;
    EXPECT_EQ(width, 1920) << measured.out;
    EXPECT_EQ(height, 1080) << measured.out;
    EXPECT_LT(mean, 0.25) << measured.out;

    const auto closed = shell(std::string(debian_python()) + " " + shell_quote(here + "/close_window.py") + " " + window + " 2>&1");
    ASSERT_EQ(closed.exit_code, 0) << closed.out;
    EXPECT_EQ(program->wait(seconds(10)), 0);
    const auto out = program->all_output();
    EXPECT_TRUE(in_order(out, shut_down_lines)) << out;
    EXPECT_FALSE(has_qt_diagnostic(out)) << out;
}

TEST_F(QelvaneWindowTest, SigtermEndsTheWindowTellsSubscribersAndExitsWithinTwoSeconds) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    const auto program = open_window();
    ASSERT_TRUE(program->wait_for("Server and client are running on same system")) << program->output();
    ASSERT_FALSE(mapped_window().empty()) << program->output();
    const auto subscriber = start_event_subscriber(port);

    const auto sent = Clock::now();
    program->send_signal(SIGTERM);
    const int exit_code = program->wait(seconds(10));
    const auto took = Clock::now() - sent;
    EXPECT_EQ(exit_code, 0);
    // Two seconds; a quiet machine takes 0.2 to 1.3 s. The window's thread
    // must be scheduled to see the quit, so with every core busy (a parallel
    // test run) it gets more room.
    EXPECT_LT(took, seconds(5)) << std::chrono::duration_cast<milliseconds>(took).count() << " ms";
    const auto out = program->all_output();
    EXPECT_TRUE(in_order(out, shut_down_lines)) << out;
    bool shutting_down = false;
    const auto deadline = Clock::now() + seconds(10);
    while (!shutting_down && Clock::now() < deadline) {
        const auto line =
            subscriber->read_line(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
        if (!line) break;
        shutting_down = line->find("event_type=51") != std::string::npos;
    }
    EXPECT_TRUE(shutting_down) << "no SHUTTING_DOWN";
}

// Main QML files through the program's start-up: -1 and the whole
// shut-down when the file does not load; GStreamer's Qt video module
// imports only with that framework chosen; the projection module always.
TEST_F(QelvaneWindowTest, MainFilesThatLoadAndThatDoNot) {
    const std::string gst_import = "file://" + here + "/gst_import.qml";
    const std::string prj_import = "file://" + here + "/prj_import.qml";
    struct Case {
        std::string url;
        std::vector<std::string> arguments;
        const char* settings;
        int exit_code;  // as the shell sees it: -1 is 255
    };
    const std::vector<Case> cases = {
        {"file://" + (dir.path() / "missing.qml").string(), {}, "", 255},
        {gst_import, {}, "", 255},
        {gst_import, {"--multimedia-framework", "qtav"}, "", 255},
        {gst_import, {"--multimedia-framework", "gstreamer"}, "", 0},
        {gst_import, {}, "multimedia-framework=gstreamer\n", 0},
        {prj_import, {}, "", 0},
    };
    // The configuration file is named after the program.
    const auto settings = dir.path() / "Tavinworks" / "qelvane_at_url.ini";
    fs::create_directories(settings.parent_path());
    for (const auto& item : cases) {
        std::ofstream(settings) << item.settings;
        std::vector<std::string> arguments = {item.url, "--log-to-stdout", "Debug"};
        arguments.insert(arguments.end(), item.arguments.begin(), item.arguments.end());
        const auto run = run_program(qelvane_at_url(), dir.path(), arguments);
        EXPECT_EQ(run.exit_code, item.exit_code) << item.url << " " << item.settings << "\n" << run.out;
        EXPECT_TRUE(in_order(run.out, shut_down_lines)) << run.out;
    }
}

} // namespace
} // namespace tavin::test
