/*
 * Runs the discovery layer against helper processes and a real discoverable node, with sockets
 * kept inside a network namespace where ports are used. The layer has two independent loops: its
 * own run broadcasts the address in cycles, and the runnable it hands out receives the answers and
 * forwards discovered systems to the control pipe. Two helpers put these loops on threads and end
 * them on scope exit. The address comes from the global program options when a layer is
 * constructed, so tests set the options first and may clear them afterwards.
 */
#include "tavin/lyr/msg/sys/discovery_layer.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "support/collector.h"
#include "support/discovery_peer.h"
#include "support/log_capture.h"
#include "support/network_namespace.h"
#include "support/nothing_within.h"
#include "support/peer_line.h"
#include "support/program_options.h"
#include "tavin/lyr/msg/sys/pimpl/discoverable_system_node.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/options.h"
#include "tavin/run/runnable.h"
#include "tavin/run/runnable_wrapper_with_type.h"
#include "tavin/util/local_host_name.h"

namespace tavin::lyr::msg::sys {
namespace {

using namespace std::chrono_literals;
using pimpl::Layer_event;

// A layer whose broadcast loop runs on a thread of its own; its layer
// events are collected.
class Running_layer {
public:
    // Listening begins before any run can start, so the first Start event is recorded too.
    explicit Running_layer(Discovery_cycle cycle) : layer_(std::make_shared<Discovery_layer>(cycle)) {
        connection_ = layer_->layer_events().connect([this](Layer_event event) { events.put(event); });
    }
    ~Running_layer() {
        // Stop has to come before the wait, or the wait would last as long as the broadcast loop
        // does. A layer that was never started has no valid future, and waiting on that is not
        // allowed.
        layer_->stop();
        if (run_.valid()) run_.wait();
    }

    void start() {
        // The task holds its own reference to the layer. Starting again replaces the future, and
        // replacing one from std::async blocks until its task has ended, so stop the previous run
        // first.
        run_ = std::async(std::launch::async, [layer = layer_] { layer->run(); });
    }
    // Stops; whether the run ended within the time.
    bool stop_within(std::chrono::milliseconds time) {
        layer_->stop();
        // Waiting does not consume the future, so the destructor can still wait on it when the
        // time here runs out.
        return run_.wait_for(time) == std::future_status::ready;
    }
    Discovery_layer& layer() { return *layer_; }

    // Declared before the connection, so it is destroyed after it: events that arrive while the
    // object is being torn down still find a live collector.
    test::Collector<Layer_event> events;

private:
    std::shared_ptr<Discovery_layer> layer_;
    Scoped_connection connection_;
    std::future<void> run_;
};

// The next datagram line of the listener, parsed; nothing when none came
// within the time.
std::optional<test::Peer_line> next_datagram(test::Child_process& listener, std::chrono::milliseconds time) {
    // A timeout and a line of another kind, such as the closing "done", both come back as nothing.
    // The line that was read is used up either way.
    const auto line = listener.read_line(time);
    if (!line || line->rfind("datagram", 0) != 0) return std::nullopt;
    return test::parse_peer_line(*line);
}

// Reads one cycle's pair: 5555 first, then 4444; the time of the first.
std::optional<int> next_pair(test::Child_process& listener, std::chrono::milliseconds time) {
    auto first = next_datagram(listener, time);
    // The second datagram gets a fixed second, since it follows the first directly; with a missing
    // first one the call can therefore take the given time plus 1 s.
    auto second = next_datagram(listener, 1s);
    if (!first || !second) return std::nullopt;
    EXPECT_EQ((*first)["port"], "5555");
    EXPECT_EQ((*second)["port"], "4444");
    EXPECT_EQ((*first)["url"], "tcp://*:5556");
    EXPECT_EQ((*first)["type"], "79");
    // The listener's own timestamp in milliseconds; callers use only the difference between two of
    // them.
    return std::stoi((*first)["ms"]);
}

TEST(DiscoveryLayer, AddressFromTheOptionOrTheDefault) {
    struct {
        std::vector<std::string> arguments;
        bool parsed;
        std::string address;
    } cases[] = {
        {{}, false, "tcp://*:5556"},
        {{}, true, "tcp://*:5556"},
        {{"--discoverer-url", "tcp://127.0.0.1:7001"}, true, "tcp://127.0.0.1:7001"},
    };
    // Cleared options and options parsed from an empty command line are separate cases, and both
    // must yield the default address.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        if (c.parsed)
            test::parse_program_options(c.arguments);
        else
            po::variables().clear();
        // The capture has to exist before the layer, because the address is logged during
        // construction.
        test::Log_capture capture;
        Discovery_layer layer;
        EXPECT_EQ(layer.address(), c.address);
        EXPECT_TRUE(test::logged(capture, log::Severity::Debug,
                                 "The address of the discoverer service is " + c.address + "."));
        EXPECT_EQ(layer.get_pipe_container().name(), "Discovery_layer");
        EXPECT_EQ(layer.control_pipe()->name(), "control_pipe");
    }
    // The options are global to the process, so the last case's address must not leak into later
    // tests.
    po::variables().clear();
}

TEST(DiscoveryLayer, BroadcastsEachCyclePausesResumesAndRunsAgain) {
    TAVIN_IN_NETWORK_NAMESPACE();
    auto listener = test::start_discovery_peer("listen", {"20", "5555", "4444"});
    ASSERT_EQ(listener->read_line(), "ready");
    Running_layer running({4, 100ms});  // a cycle of 0.4 s
    running.start();
    // At once, then every cycle.
    const auto first = next_pair(*listener, 2s);
    const auto second = next_pair(*listener, 2s);
    ASSERT_TRUE(first && second);
    // The nominal gap is 4 x 100 ms = 400 ms. The lower bound leaves 100 ms for jitter in the
    // timestamps, the upper one is wide for slow machines.
    EXPECT_GE(*second - *first, 300);
    EXPECT_LT(*second - *first, 1500);

    // A pause acts from the next cycle on.
    running.layer().pause();
    // 1200 ms spans three cycles of 400 ms, so a loop that still broadcast would be caught.
    EXPECT_FALSE(next_datagram(*listener, 1200ms));
    running.layer().resume();
    EXPECT_TRUE(next_pair(*listener, 2s));

    EXPECT_TRUE(running.stop_within(500ms));
    // Running again broadcasts at once, a pause before it notwithstanding.
    running.layer().pause();
    running.start();
    EXPECT_TRUE(next_pair(*listener, 2s));
    EXPECT_TRUE(running.stop_within(500ms));
    // Each call leaves one event in call order, including the pause made while nothing ran. A run
    // that ends adds no second Stop.
    EXPECT_EQ(running.events.wait_for(7, 2s),
              (std::vector<Layer_event>{Layer_event::Start, Layer_event::Pause, Layer_event::Resume, Layer_event::Stop,
                                        Layer_event::Pause, Layer_event::Start, Layer_event::Stop}));
}

TEST(DiscoveryLayer, StopEndsTheThirtySecondCycleAtOnce) {
    TAVIN_IN_NETWORK_NAMESPACE();
    auto listener = test::start_discovery_peer("listen", {"10", "5555", "4444"});
    ASSERT_EQ(listener->read_line(), "ready");
    // The default cycle is far longer than the 500 ms allowed below, so the run can end in time
    // only if stop interrupts the wait between broadcasts.
    Running_layer running({});
    running.start();
    ASSERT_TRUE(next_pair(*listener, 2s));
    EXPECT_TRUE(running.stop_within(500ms));
}

TEST(DiscoveryLayer, StopBeforeTheRunIsHonoured) {
    TAVIN_IN_NETWORK_NAMESPACE();
    // The listener lives for only 1.5 s, so the test can wait for its closing line.
    auto listener = test::start_discovery_peer("listen", {"1.5", "5555", "4444"});
    ASSERT_EQ(listener->read_line(), "ready");
    Running_layer running({4, 100ms});
    running.layer().stop();
    running.start();
    EXPECT_TRUE(running.stop_within(500ms));
    // The next line after "ready" must be "done"; any broadcast would have put a datagram line in
    // between.
    EXPECT_EQ(listener->read_line(), "done");
    EXPECT_TRUE(test::nothing_within([&] { return running.events.items().size() > 2; }));
    // One Stop for each of the two stop calls, and no Start, because the run ended without
    // beginning.
    EXPECT_EQ(running.events.items(), (std::vector<Layer_event>{Layer_event::Stop, Layer_event::Stop}));
}

// Runs a blocking runnable on a thread until the object goes.
class Running_runnable {
public:
    // Members are initialised in declaration order, which puts the thread last: its function can
    // rely on the runnable and the flag being ready.
    explicit Running_runnable(std::shared_ptr<run::Runnable> runnable)
        : runnable_(std::move(runnable)), thread_([this] {
              runnable_->run();
              finished_ = true;
          }) {}
    ~Running_runnable() {
        // A stop that comes before the run began is not seen by every loop.
        while (!finished_) {
            // Repeated until the run has returned, so a stop that came too early is followed by
            // one that takes effect. The flag is atomic because the thread writes it while this
            // loop reads it.
            runnable_->stop();
            std::this_thread::sleep_for(10ms);
        }
        thread_.join();
    }

private:
    std::shared_ptr<run::Runnable> runnable_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

TEST(DiscoveryLayer, FindsADiscoverableSystem) {
    TAVIN_IN_NETWORK_NAMESPACE();
    // Differs from the default port 5556, so an answer can arrive only if the address from the
    // option is the one broadcast.
    const std::string address = "tcp://*:5560";  // every port of the namespace is free
    test::parse_program_options({"--discoverer-url", address});
    Running_layer running({4, 100ms});
    // The layer has read its address by now; clearing here keeps the option from applying to the
    // node created below.
    po::variables().clear();
    test::Collector<Control_message_safe> forwarded;
    // Connected before any loop runs, so no answer is lost. The runnables declared later are
    // destroyed first, which ends their threads while the collector still exists.
    const Scoped_connection receiver = running.layer().control_pipe()->flow_model()->connect_receiver(
        [&](const Control_message_safe& message) { forwarded.put(message); });
    Running_runnable pull(running.layer().get_runnables().at(0));
    auto node = std::make_shared<pimpl::Discoverable_system_node>();
    node->set_control_url("tcp://*:12345");
    node->set_system_guid("guid-9");
    Running_runnable discoverable(
        std::make_shared<run::Runnable_wrapper_with_type<pimpl::Discoverable_system_node, run::Runnable::blocking>>(
            node));
    // Broadcasting starts last, but the node's thread may still be setting up. A missed first
    // broadcast is repeated after 0.4 s.
    running.start();
    const auto got = forwarded.wait_for(1);
    // More than one answer is fine, since each cycle can bring another; the checks look at the
    // first.
    ASSERT_FALSE(got.empty());
    const auto message = got[0]->read();
    ASSERT_EQ(message->events_size(), 1);
    const auto& systems = message->events(0).discoveredsystemevent().systems();
    ASSERT_EQ(systems.size(), 1);
    EXPECT_EQ(systems[0].guid(), "guid-9");
    EXPECT_EQ(systems[0].hostname(), util::local_host_name());
    // The reply must carry the control URL set on the node, not the discovery address it answered
    // to.
    EXPECT_EQ(systems[0].services(0).url(), "tcp://*:12345");
}

TEST(DiscoveryLayer, ForwardsOnlyDiscoveredSystems) {
    // The layer binds the port it is given: one of a namespace of its own.
    TAVIN_IN_NETWORK_NAMESPACE();
    const std::string address = "tcp://127.0.0.1:5561";
    test::parse_program_options({"--discoverer-url", address});
    Discovery_layer layer;
    po::variables().clear();
    test::Collector<Control_message_safe> forwarded;
    const Scoped_connection receiver = layer.control_pipe()->flow_model()->connect_receiver(
        [&](const Control_message_safe& message) { forwarded.put(message); });
    // Only this receiving loop runs in this test. The layer's own run is never started, so
    // whatever is forwarded comes from the pushing peers.
    const auto runnables = layer.get_runnables();
    ASSERT_EQ(runnables.size(), 1u);
    EXPECT_EQ(runnables[0]->type(), run::Runnable::blocking);
    Running_runnable server(runnables[0]);
    test::Log_capture capture;
    const struct {
        std::string kind;
    } cases[] = {{"shutdown"}, {"response"}, {"mixed"}, {"system"}};
    layer.pause();  // the PULL server forwards while paused too
    // One after the other into one loop that forwards in order: the
    // system, last, is the sentinel that none before it was forwarded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto peer = test::start_discovery_peer("push", {address, c.kind});
        EXPECT_EQ(peer->read_line(), "sent");
        // Waiting for each peer to exit before starting the next keeps the messages in table
        // order, which the sentinel relies on.
        EXPECT_EQ(peer->wait(), 0);
    }
    // Had one of the first three been forwarded, it would be the first item, and the checks on
    // type and host name below would fail.
    ASSERT_EQ(forwarded.wait_for(1).size(), 1u);
    const auto message = forwarded.items().at(0)->read();
    ASSERT_EQ(message->events_size(), 1);
    EXPECT_EQ(message->events(0).type(), pb::controlmessages::v1::events::DISCOVERED_SYSTEM);
    EXPECT_EQ(message->events(0).discoveredsystemevent().systems(0).hostname(), "pushed-host");
    // Three drops, one Warning.
    int warnings = 0;
    // Counts only this layer's own drop warnings, so unrelated records in the capture do not
    // matter.
    for (const auto& record : capture.records())
        warnings += record.severity == log::Severity::Warning && record.text.rfind("Discovery_layer: dropped", 0) == 0;
    EXPECT_EQ(warnings, 1);
}

} // namespace
} // namespace tavin::lyr::msg::sys
