/*
 * Runs a first-generation client layer against a Python child process that plays the system, and
 * checks what goes up the layer's control pipe and which requests reach the system. The fixture
 * builds the layer with make_layer(), then start() puts its runnables on threads, and messages
 * from the pipe gather in one collector that states() and answer_types() read back. The URL is set
 * between make_layer() and start(). stop() has to come before another start(), because both work
 * on the same thread list. The last test starts no layer and puts a message straight into the
 * pipe.
 */
#include "tavin/lyr/msg/system_v1/system_v1_layer.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/collector.h"
#include "support/eventually.h"
#include "support/program_options.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "tavin/lyr/msg/system_v2/client_node_set.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"
#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/options.h"
#include "tavin/run/runnable.h"

namespace tavin::lyr::msg::system_v1 {
namespace {

namespace pbc = pb::controlmessages::v1;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The fake system of the client layer's tests: REP answering every request
// in place, PUB for events, on the free port pair it bound; reports
// "request type=<t> id=<i>".
class Fake_v1_system {
public:
    Fake_v1_system() {
        process_ = std::make_unique<test::Child_process>(
            test::debian_python(),
            std::vector<std::string>{std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/lyr/msg/system_v2/fake_system.py",
                                     std::string(TAVIN_BINARY_DIR) + "/gen/python"});
        // An ended process gives no line; the empty string then fails the check below instead of
        // an empty optional being read.
        const auto ready = process_->read_line().value_or("");
        if (ready.rfind("ready ", 0) != 0) throw std::runtime_error("fake system did not start");
        // Skips the six characters of "ready ", so "ready 5555" gives port 5555.
        port_ = std::stoi(ready.substr(6));
    }
    ~Fake_v1_system() {
        process_->write_line("quit");
        process_->wait(5s);
    }
    std::string url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    // Sends a command; reports taken before its acknowledgement are kept.
    void command(const std::string& line) {
        process_->write_line(line);
        // The system reports requests on the same stream as acknowledgements, so a line that is
        // not "done" goes to take() and still counts later. The loop ends without a return only
        // when no more lines come, which is an error here.
        while (auto reply = process_->read_line()) {
            if (reply->rfind("done", 0) == 0) return;
            take(*reply);
        }
        throw std::runtime_error("fake system gone");
    }
    // Request types taken within `settle`.
    std::vector<int> request_types(std::chrono::milliseconds settle) {
        while (auto line = process_->read_line(settle)) take(*line);
        // The result covers everything since the system started, not just this call. Each read may
        // wait the whole `settle`, so the call returns at the first quiet gap of that length.
        return types_;
    }

private:
    void take(const std::string& line) {
        const auto at = line.find("type=");
        // In "request type=52 id=7" the key is found at 8, so the number is read from 13 and
        // std::stoi stops at the blank: 52. Lines of another kind are ignored.
        if (line.rfind("request", 0) == 0 && at != std::string::npos) types_.push_back(std::stoi(line.substr(at + 5)));
    }
    int port_ = 0;
    std::unique_ptr<test::Child_process> process_;
    std::vector<int> types_;
};

class SystemV1LayerTest : public ::testing::Test {
protected:
    void make_layer(const std::vector<std::string>& arguments = {}) {
        // The options sit in a process-wide store. They are there while the layer is constructed
        // and are cleared right after, so that the switches of one test do not carry over to the
        // next layer.
        test::parse_program_options(arguments);
        layer_ = std::make_shared<System_v1_layer>();
        po::variables().clear();
        // Pings and timeouts are cut to about a second and set before set_up(), so that state
        // changes fall well inside the 10 s that eventually() allows.
        sys::pimpl::Ping_timing timing;
        timing.connected_interval = 1.0;
        timing.other_interval = 0.5;
        timing.lost_gap = 1.0;
        timing.ping_timeout = 0.5;
        layer_->set_ping_timing(timing);
        sys::Request_timeouts timeouts;
        timeouts.other_seconds = 1.0;
        layer_->set_request_timeouts(timeouts);
        runnables_ = layer_->set_up();
        // The receiver writes into output_ through `this`. It is connected before start(), so that
        // the first state change is collected too.
        connection_ = layer_->control_pipe_v1()->flow_model()->connect_receiver(
            [this](const Control_message_safe& m) { output_.put(m); });
    }
    void start() {
        // Each thread holds its own copy of the runnable pointer, since the loop's reference is
        // gone before the thread ends.
        for (const auto& runnable : runnables_) threads_.emplace_back([runnable] { runnable->run(); });
        layer_->run();
    }
    void stop() {
        // The joins come last because each one waits for run() to return, which the stop calls
        // before it bring about. Clearing the list lets start() fill it again and tells TearDown()
        // that nothing runs.
        layer_->stop();
        for (const auto& runnable : runnables_) runnable->stop();
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }
    void TearDown() override {
        // Also reached after a failed ASSERT. Destroying a joinable std::thread ends the whole
        // process, so threads still running have to be joined here.
        if (!threads_.empty()) stop();
    }
    Control_message_safe request(pbc::MessageType type, std::int32_t id) {
        auto base = std::make_shared<pbc::MessageBase>();
        tavin::msg::controlmessages::v1::set_request(*base, id, type);
        auto message = std::make_shared<Control_message_holder>(std::move(base));
        layer_->control_request_v1_pipe()->flow_model()->forward(message);
        return message;
    }
    std::vector<int> states() {
        // Flattens the state events of all collected messages in order of arrival. The list is
        // never reset, so a test that wants later states has to remember the size it had.
        std::vector<int> states;
        for (const auto& message : output_.items())
            for (const auto& event : message->read()->events())
                if (event.type() == pbc::events::CONNECTION_STATE)
                    states.push_back(event.connectionstateevent().connectionstate());
        return states;
    }
    std::vector<int> answer_types() {
        std::vector<int> types;
        for (const auto& message : output_.items())
            if (const auto reader = message->read(); reader->has_response()) types.push_back(reader->response().type());
        return types;
    }
    template <typename Predicate>
    bool eventually(Predicate done, std::chrono::milliseconds timeout = 10s) {
        return test::eventually(std::move(done), timeout);
    }
    static bool contains(const std::vector<int>& values, int value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    }

    std::shared_ptr<System_v1_layer> layer_;
    System_v1_layer::Runnables runnables_;
    std::vector<std::thread> threads_;
    test::Collector<Control_message_safe> output_;
    // Declared after output_ and therefore destroyed before it, as the receiver behind this
    // connection writes there.
    Scoped_connection connection_;
};

TEST_F(SystemV1LayerTest, MakesTheFourClientsOnTheV1Types) {
    make_layer();
    const auto& nodes = layer_->nodes();
    EXPECT_TRUE(nodes.empty_slots().empty());
    // The statistics client is absent, yet the line above expects no empty slot: for this
    // generation it does not count as missing.
    EXPECT_FALSE(nodes.statistics);
    EXPECT_EQ(runnables_.size(), 1u);
    EXPECT_EQ(layer_->get_pipe_container().name(), "System_v1_layer");
}

TEST_F(SystemV1LayerTest, ConnectsAndForwardsTheInitialAnswersInOrder) {
    Fake_v1_system system;
    make_layer();
    layer_->set_url(system.url());
    request(pbc::LIST_DIRECTORY_CONTENTS, 900);  // before Start: dropped
    start();
    ASSERT_TRUE(eventually([&] { return contains(states(), 2); })) << "never CONNECTED";
    EXPECT_EQ(states().front(), 1);  // CONNECTING first

    const std::vector<int> initial{pbc::LIST_PIPELINE_COMPONENTS, pbc::GET_RUNNING_STATE, pbc::GET_PIPELINE,
                                   pbc::DISCOVER_DEVICES};
    // Pings run on their own timer and may fall between the initial answers, so they are left out
    // before the order is compared.
    auto non_ping = [&] {
        std::vector<int> types;
        for (int type : answer_types())
            if (type != pbc::PING) types.push_back(type);
        return types;
    };
    ASSERT_TRUE(eventually([&] { return non_ping().size() >= initial.size(); })) << "initial answers missing";
    EXPECT_EQ(non_ping(), initial);
    EXPECT_TRUE(contains(answer_types(), pbc::PING));

    // Events that make a second-generation client ask for more queue
    // nothing on a first-generation connection: later requests still pass.
    system.command("event " + std::to_string(pbc::events::NEW_PIPELINE_STATE) + " " +
                   std::to_string(pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_RUNNING));
    system.command("event " + std::to_string(pbc::events::DATA_CONTENT_UPDATE));
    request(pbc::GET_OUTPUT_CATALOG, 901);        // answered, but no upstream type
    request(pbc::LIST_DIRECTORY_CONTENTS, 902);
    ASSERT_TRUE(eventually([&] { return contains(answer_types(), pbc::LIST_DIRECTORY_CONTENTS); }));

    // These are totals since the system started, so a count of 1 for the directory request also
    // shows that 900 never arrived.
    const auto taken = system.request_types(300ms);
    EXPECT_FALSE(contains(taken, pbc::GET_DATA_CONTENT));
    EXPECT_EQ(std::count(taken.begin(), taken.end(), pbc::GET_OUTPUT_CATALOG), 1);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), pbc::LIST_DIRECTORY_CONTENTS), 1);  // not the early one
    // GET_OUTPUT_CATALOG is not in this list. The count above proves that the system took 901; the
    // loop below fails if its answer went up all the same.
    const std::vector<int> upstream{pbc::LIST_PIPELINE_COMPONENTS, pbc::LIST_DIRECTORY_CONTENTS,
                                    pbc::LIST_GRABBER_PLUGINS,     pbc::PING,
                                    pbc::DISCOVER_DEVICES,         pbc::GET_RUNNING_STATE,
                                    pbc::GET_PIPELINE};
    for (int type : answer_types()) EXPECT_TRUE(contains(upstream, type)) << type;
}

TEST_F(SystemV1LayerTest, RetargetingDisconnectsTwiceBeforeConnectingAgain) {
    Fake_v1_system first;
    Fake_v1_system second;
    make_layer();
    layer_->set_url(first.url());
    start();
    ASSERT_TRUE(eventually([&] { return contains(states(), 2); }));
    // Marks where the states of the second connection begin, as output_ keeps those of the first.
    const auto before = states().size();
    stop();
    layer_->reset();
    layer_->set_url(second.url());
    start();
    ASSERT_TRUE(eventually([&] {
        const auto s = states();
        return std::count(s.begin() + static_cast<long>(before), s.end(), 2) > 0;
    }));
    const auto s = states();
    // With 1, 2 from the first system, `before` is 2 and the whole list reads 1, 2, 0, 0, 1, 2.
    // The slice takes indexes 2 to 4, which gives 0, 0, 1.
    const std::vector<int> after(s.begin() + static_cast<long>(before), s.begin() + static_cast<long>(before) + 3);
    EXPECT_EQ(after, (std::vector<int>{0, 0, 1}));
}

// Both generations' layers, each with its own switch: every message that
// leaves the control pipe is printed as JSON, then its number of events.
TEST_F(SystemV1LayerTest, ShowUpstreamPrintsEachMessageAsJsonAndItsEventCount) {
    // Held outside the table so that the layer outlives make(), which returns only its pipe; the
    // first-generation layer is held by layer_ in the same way.
    std::shared_ptr<system_v2::System_v2_layer> v2_layer;
    const struct {
        const char* name;
        std::function<std::shared_ptr<contracts::Control_message_pipe>()> make;
    } layers[] = {
        {"System V1", [&] {
             make_layer({"--v1-show-upstream"});
             return layer_->control_pipe_v1();
         }},
        {"System V2", [&] {
             test::parse_program_options({"--v2-show-upstream"});
             v2_layer = std::make_shared<system_v2::System_v2_layer>();
             po::variables().clear();
             return v2_layer->control_pipe();
         }},
    };
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer.name);
        const auto pipe = layer.make();
        // One message carries a request, a response and two events, so Id 3 and event count 2 can
        // be told apart in the output.
        auto base = std::make_shared<pbc::MessageBase>();
        tavin::msg::controlmessages::v1::set_request(*base, 3, pbc::PING);
        base->mutable_response()->set_responseto(3);
        base->mutable_response()->set_type(pbc::PING);
        base->add_events()->set_type(pbc::events::CONNECTION_STATE);
        base->add_events()->set_type(pbc::events::DATA_CONTENT_UPDATE);
        // Capture spans just the send, so the message has to be printed before send() returns.
        testing::internal::CaptureStdout();
        pipe->flow_model()->send(std::make_shared<Control_message_holder>(std::move(base)));
        const auto printed = testing::internal::GetCapturedStdout();

        // Log lines may come between; the JSON line of our message is
        // followed by its event count.
        std::vector<std::string> lines;
        std::istringstream in(printed);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        const auto json = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("{", 0) == 0 && line.find("\"Request\"") != std::string::npos;
        });
        ASSERT_NE(json, lines.end()) << printed;
        // The count is read from the line after the JSON, so that line has to exist before it is
        // dereferenced.
        ASSERT_NE(json + 1, lines.end());
        EXPECT_EQ(*(json + 1), "2");
        test::Temp_dir dir;
        const auto path = dir.path() / "upstream.json";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when jq opens it.
        std::ofstream(path) << *json << "\n";
        // jq fails on text that is not valid JSON, and 2>&1 brings its message into the output.
        // For this message the filter gives [3,2] on one line.
        const auto jq =
            test::shell("jq -c '[.Request.Id, (.Events | length)]' " + test::shell_quote(path.string()) + " 2>&1");
        EXPECT_EQ(jq.exit_code, 0) << *json;
        EXPECT_EQ(jq.out, "[3,2]\n");
    }
}

} // namespace
} // namespace tavin::lyr::msg::system_v1
