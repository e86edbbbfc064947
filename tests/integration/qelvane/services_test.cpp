// Runs the built qelvane as a system on the network: its control server
// answers a Python peer on free loopback ports, its events reach a Python
// subscriber, and a termination signal stops it cleanly. Discovery runs
// only inside a network namespace of the test's own.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qelvane_fixture.h"
#include "support/child_process.h"
#include "support/discovery_peer.h"
#include "support/free_port.h"
#include "support/network_namespace.h"
#include "support/nothing_within.h"
#include "support/pipeline_definition.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

const std::string example_peer = std::string(TAVIN_SOURCE_DIR) + "/examples/pipeline_peer.py";

// Whether the subscriber prints an event of that type within the time.
bool sees_event(Child_process& subscriber, int type, milliseconds within = seconds(10)) {
    const auto deadline = Clock::now() + within;
    while (Clock::now() < deadline) {
        const auto line = subscriber.read_line(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
        if (!line) return false;
        if (line->find("event_type=" + std::to_string(type)) != std::string::npos) return true;
    }
    return false;
}

// A pipeline file of one gate component between two scheduler pipes,
// written by the SDK's own writer.
fs::path write_gate_pipeline(const fs::path& path) {
    auto pipeline = make_v2_pipeline();
    add_input_pipe(pipeline, 1, "in");
    add_component(pipeline, 2, "gate", "tavin::cmp::msg::Gate_component");
    add_output_pipe(pipeline, 3, "out");
    add_connection(pipeline, 1, 2, "", "data");
    add_connection(pipeline, 2, 3, "output", "");
    EXPECT_TRUE(msg::controlmessages::v1::write_pipeline_file(pipeline, path));
    return path;
}

Shell_result run_example_peer(std::uint16_t port, const std::string& pipeline_file) {
    std::string command = "PYTHONPATH=" + shell_quote(generated_modules) + " timeout 60 " + debian_python() + " " +
                          shell_quote(example_peer) + " " + loopback_url(port);
    if (!pipeline_file.empty()) command += " " + shell_quote(pipeline_file);
    return shell(command + " 2>&1");
}

// The summary of the answer to a bare request of that type number.
std::string ask(std::uint16_t port, int type) {
    return shell(std::string(debian_python()) + " " +
                 shell_quote(std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/lyr/msg/system_v2/server_peer.py") +
                 " " + shell_quote(generated_modules) + " type " + loopback_url(port) + " 10000 " +
                 std::to_string(type) + " 7 2>&1")
        .out;
}

class QelvaneServicesTest : public QelvaneTest {
protected:
    // qelvane serving on loopback at the test's ports, discovery off.
    std::unique_ptr<Qelvane_process> serve(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--log-to-stdout", "Debug", "--v2-ser-net-url", loopback_url(port),
                                             "--v2-discovery", "off", "--discoverer-service", "off"});
        return start_qelvane(arguments);
    }

    // Sends the signal and checks the clean stop: the log lines in order,
    // SHUTTING_DOWN to the subscriber, exit code 0 within two seconds, no
    // singleton left in use, the ports free again.
    void expect_clean_stop(Qelvane_process& program, Child_process& subscriber, int signal) {
        ASSERT_TRUE(program.wait_until_signals_blocked());
        const auto sent = Clock::now();
        program.send_signal(signal);
        const int exit_code = program.wait(seconds(10));
        const auto took = Clock::now() - sent;
        EXPECT_EQ(exit_code, 0);
        // Two seconds, with one more for a loaded machine.
        EXPECT_LT(took, seconds(3)) << std::chrono::duration_cast<milliseconds>(took).count() << " ms";
        const auto out = program.all_output();
        const auto stopping = out.find("[Debug] [1x] Stop services-controller ...\n");
        const auto stopped = out.find("[Debug] [1x] ... stopped\n");
        EXPECT_NE(stopping, std::string::npos) << out;
        EXPECT_NE(stopped, std::string::npos) << out;
        EXPECT_LT(stopping, stopped) << out;
        EXPECT_EQ(out.find("use count is not zero"), std::string::npos) << out;
        EXPECT_TRUE(sees_event(subscriber, 51)) << "no SHUTTING_DOWN";
        EXPECT_TRUE(tcp_port_bindable(port));
        EXPECT_TRUE(tcp_port_bindable(port + 1));
    }

    const std::uint16_t port = free_tcp_port_pair();
};

TEST_F(QelvaneServicesTest, APeerSetsStartsAndStopsAPipelineOnItsServer) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    const auto program = serve();
    const std::string same_system = "Server and client are running on same system: system_guid = ";
    ASSERT_TRUE(program->wait_for(same_system)) << program->output();
    auto subscriber = start_event_subscriber(port);

    const auto file = write_gate_pipeline(dir.path() / "gate.tvp");
    const auto run = run_example_peer(port, file.string());
    EXPECT_EQ(run.exit_code, 0) << run.out;
    for (const char* line : {"PING: ok\n", "GET_SYSTEM_GUID: ok\n", "SET_PIPELINE: ok\n", "START_PIPELINE: ok\n",
                             "event NEW_PIPELINE_STATE RUNNING\n", "GET_RUNNING_STATE: ok\n",
                             "running state: RUNNING\n", "STOP_PIPELINE: ok\n", "event NEW_PIPELINE_STATE STOPPED\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    EXPECT_TRUE(sees_event(*subscriber, 50)) << "no NEW_PIPELINE_STATE";

    // The guid the server answers is the one the controller compared.
    std::smatch answered;
    ASSERT_TRUE(std::regex_search(run.out, answered, std::regex("system guid: ([0-9a-f-]{36})\n"))) << run.out;
    const auto out = program->output();
    EXPECT_NE(out.find("[Debug] [1x] System V2 server requested.\n"), std::string::npos) << out;
    EXPECT_NE(out.find(same_system + answered[1].str() + "\n"), std::string::npos) << out;

    // The server was given the key generator.
    const auto keys = ask(port, 86);
    EXPECT_NE(keys.find("response_type=86 errors=0"), std::string::npos) << keys;

    // The example's own pipeline, without a file.
    const auto again = run_example_peer(port, "");
    EXPECT_EQ(again.exit_code, 0) << again.out;
    EXPECT_NE(again.out.find("running state: RUNNING\n"), std::string::npos) << again.out;

    expect_clean_stop(*program, *subscriber, SIGTERM);
}

TEST_F(QelvaneServicesTest, SigintStopsItCleanlyToo) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    const auto program = serve();
    ASSERT_TRUE(program->wait_for("Server and client are running on same system")) << program->output();
    auto subscriber = start_event_subscriber(port);
    expect_clean_stop(*program, *subscriber, SIGINT);
}

// Stopped as soon as it takes signals, while the layers may still be
// starting on the pool: every start ends before its stop and nothing holds
// a singleton at exit. A few runs, as the start and the stop race.
TEST_F(QelvaneServicesTest, StoppedRightAfterStartUpLeavesNoSingletonInUse) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        const auto program = serve();
        ASSERT_TRUE(program->wait_until_signals_blocked());
        program->send_signal(SIGTERM);
        EXPECT_EQ(program->wait(seconds(10)), 0);
        const auto out = program->all_output();
        EXPECT_NE(out.find("[Debug] [1x] ... stopped\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("use count is not zero"), std::string::npos) << out;
    }
}

TEST_F(QelvaneServicesTest, WithoutServicesNothingIsBoundAndItRunsUntilSignalled) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    const auto program = serve({"--v2-server", "off"});
    ASSERT_TRUE(program->wait_for("Discoverer service not requested")) << program->output();
    ASSERT_TRUE(program->wait_until_signals_blocked());
    EXPECT_TRUE(nothing_within([&] { return !tcp_port_bindable(port) || !tcp_port_bindable(port + 1); }));
    const auto listening = shell("ss -ltnpH | grep -F 'pid=" + std::to_string(program->pid()) + ",' || true");
    EXPECT_EQ(listening.out, "");
    EXPECT_EQ(program->output().find("Stop services-controller"), std::string::npos) << "ended early";

    program->send_signal(SIGTERM);
    EXPECT_EQ(program->wait(), 0);
    const auto out = program->all_output();
    EXPECT_NE(out.find("[Debug] [1x] System V2 server not requested.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Server and client are"), std::string::npos) << out;
    // No discovery layer: it would log its address.
    EXPECT_EQ(out.find("The address of the discoverer service is"), std::string::npos) << out;
    EXPECT_NE(out.find("... stopped\n"), std::string::npos) << out;
}

TEST_F(QelvaneServicesTest, ReadmeShowsTheExamplePeerAsItIs) {
    std::ifstream example(example_peer);
    std::ifstream readme(std::string(TAVIN_SOURCE_DIR) + "/README.md");
    std::stringstream example_text, readme_text;
    example_text << example.rdbuf();
    readme_text << readme.rdbuf();
    ASSERT_FALSE(example_text.str().empty());
    EXPECT_NE(readme_text.str().find("```python\n" + example_text.str() + "```\n"), std::string::npos)
        << "README.md must hold examples/pipeline_peer.py as it is";
}

// Paths that climb out of the user-data directory (through a NUL the
// kernel stops at, "..", an absolute path, links, names too long) are each
// refused with an error; the canary beside it is never returned nor
// changed, and nothing is written outside the directory.
TEST_F(QelvaneServicesTest, PathAttacksFromAPeerAreRefusedAndTouchNothingOutside) {
    const fs::path outside = dir.path() / "outside";
    const fs::path user_data = dir.path() / "Tavinworks" / "qelvane" / "user_data";
    fs::create_directories(outside);
    fs::create_directories(user_data);
    {
        std::ofstream(outside / "canary.txt") << "canary";
    }
    fs::create_directory_symlink(outside, user_data / "link-out");
    fs::create_symlink(outside / "canary.txt", user_data / "canary-link.txt");

    const auto program = serve();
    ASSERT_TRUE(program->wait_for("Server and client are running on same system")) << program->output();
    Child_process peer(debian_python(),
                       {std::string(TAVIN_SOURCE_DIR) + "/tests/integration/qelvane/path_attack_peer.py",
                        generated_modules, loopback_url(port), outside.string()});
    std::size_t attacks = 0;
    bool done = false;
    while (const auto line = peer.read_line(seconds(30))) {
        if (*line == "done") {
            done = true;
            break;
        }
        if (line->rfind("user data ", 0) == 0) {
            EXPECT_EQ(*line, "user data " + user_data.string());
            continue;
        }
        ++attacks;
        EXPECT_TRUE(line->ends_with(" refused")) << *line;
    }
    ASSERT_TRUE(done) << program->output();
    EXPECT_GT(attacks, 100u);

    std::ifstream canary(outside / "canary.txt");
    std::stringstream kept;
    kept << canary.rdbuf();
    EXPECT_EQ(kept.str(), "canary");
    // Nothing the peer wrote lies outside the user-data directory.
    for (auto entry = fs::recursive_directory_iterator(dir.path()); entry != fs::recursive_directory_iterator();
         ++entry) {
        if (entry->path() == user_data) {
            entry.disable_recursion_pending();
            continue;
        }
        if (!entry->is_regular_file() || entry->is_symlink()) continue;
        std::ifstream file(entry->path());
        std::stringstream bytes;
        bytes << file.rdbuf();
        EXPECT_NE(bytes.str(), "written by the attack") << entry->path();
        EXPECT_NE(entry->path().filename(), "escaped.txt") << entry->path();
    }
    EXPECT_EQ(peer.wait(), 0);
}

// A Timer into the writer plug-in records while the peer asks for it: the
// plug-in registers its location with the process's recording manager,
// the one the server's recording requests drive. The peer reads the files
// back itself.
TEST_F(QelvaneServicesTest, RecordsFromATimerIntoTheWriterPlugInAndAPeerReadsItBack) {
    const fs::path location = dir.path() / "recordings";
    fs::create_directories(location);
    const auto program = serve({"--v2-cmp-search-path", std::string(TAVIN_BINARY_DIR) + "/plugins/diskio"});
    ASSERT_TRUE(program->wait_for("Server and client are running on same system")) << program->output();
    Child_process peer(debian_python(),
                       {std::string(TAVIN_SOURCE_DIR) + "/tests/integration/qelvane/recording_peer.py",
                        generated_modules, loopback_url(port), location.string(), "3"});
    std::map<std::string, long> figures;
    std::string said;
    bool done = false;
    while (const auto line = peer.read_line(seconds(60))) {
        said += *line + "\n";
        if (*line == "done") {
            done = true;
            break;
        }
        if (const auto space = line->rfind(' '); space != std::string::npos && !line->ends_with(": ok"))
            if (const auto value = line->substr(space + 1); !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos)
                figures[line->substr(0, space)] = std::stol(value);
    }
    ASSERT_TRUE(done) << said << program->output();
    for (const char* answered : {"SET_PIPELINE: ok\n", "START_PIPELINE: ok\n", "START_RECORDING: ok\n",
                                 "STOP_RECORDING: ok\n", "STOP_PIPELINE: ok\n"})
        EXPECT_NE(said.find(answered), std::string::npos) << answered << said << program->output();
    EXPECT_EQ(figures["directories"], 1) << said;
    // 3 s of a 50 ms Timer: every record whole and indexed, none missing
    // in between, and about as many as the time allows.
    EXPECT_GE(figures["records"], 40) << said;
    EXPECT_EQ(figures["whole"], 1) << said;
    EXPECT_EQ(figures["indexed"], figures["records"]) << said;
    EXPECT_EQ(figures["unindexed"], 0) << said;
    EXPECT_GE(figures["largest gap ms"], 0) << said;
    EXPECT_LT(figures["largest gap ms"], 500) << said;
    EXPECT_GE(figures["span ms"], 2000) << said;
    // At least 80 % of the ticks the span allows outside its largest gap
    // (seen: 88 % in a loaded `ctest -j 16` run, and one stall of 416 ms
    // at load 43); a pause that doubled the interval would give 50 %.
    EXPECT_GE(figures["records"] * 50 * 10, (figures["span ms"] - figures["largest gap ms"]) * 8) << said;
    EXPECT_EQ(program->output().find("Unable to start."), std::string::npos) << program->output();
    EXPECT_EQ(peer.wait(), 0);
}

// Inside a namespace: the discoverer service's broadcast reaches a UDP
// listener on 5555; then, with the system's own discoverability on, a
// discovery request is answered at the requester's PULL socket.
TEST_F(QelvaneServicesTest, DiscoveryBroadcastsAndAnswersInANetworkNamespace) {
    TAVIN_IN_NETWORK_NAMESPACE();
    const auto pull_port = free_tcp_port();
    {
        auto listener = start_discovery_peer("listen", {"20", "5555"});
        ASSERT_EQ(listener->read_line(), "ready");
        auto program = start_qelvane({"--log-to-stdout", "Debug", "--v2-ser-net-url", loopback_url(port),
                                      "--v2-discovery", "off", "--discoverer-url", loopback_url(free_tcp_port())});
        bool broadcast = false;
        std::string heard;  // what the listener said, for a failure
        while (auto line = listener->read_line(seconds(10))) {
            heard += *line + "\n";
            if (line->rfind("datagram port=5555", 0) == 0 && line->find("json=1") != std::string::npos &&
                line->find("type=79") != std::string::npos) {
                broadcast = true;
                break;
            }
        }
        EXPECT_TRUE(broadcast) << "listener:\n" << heard << "program:\n" << program->output();
        ASSERT_TRUE(program->wait_until_signals_blocked());
        program->send_signal(SIGTERM);
        EXPECT_EQ(program->wait(), 0);
    }
    auto program = start_qelvane({"--log-to-stdout", "Debug", "--v2-ser-net-url", loopback_url(port),
                                  "--discoverer-service", "off"});
    ASSERT_TRUE(program->wait_for("Server and client are running on same system")) << program->output();
    auto requester = start_discovery_peer(
        "request", {"127.0.0.1", "5555", "tester", "5", "127.0.0.1", "7," + loopback_url(pull_port)});
    ASSERT_EQ(requester->read_line(), "ready");
    const auto answers = read_answers(*requester);
    ASSERT_TRUE(answers.has_value());
    ASSERT_EQ(answers->size(), 1u) << program->output();
    EXPECT_EQ(answers->front().at("event_type"), "54");
    ASSERT_TRUE(program->wait_until_signals_blocked());
    program->send_signal(SIGTERM);
    EXPECT_EQ(program->wait(), 0);
}

} // namespace
} // namespace tavin::test
