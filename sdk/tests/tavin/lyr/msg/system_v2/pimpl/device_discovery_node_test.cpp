/*
 * Checks when a Device_discovery_node starts a discovery, when it resends devices it already has,
 * and how it rebuilds its list of discoverers. Requests go over a real bus or straight into
 * receive, fake discoverers report devices from the node's jobs, and the resulting events are
 * collected and compared in order. Since an answer can arrive while a run is still going, tests
 * wait for an expected number of events before they take the next step. A manual clock decides the
 * cache age, and gates or flags hold a run at a known point.
 */
#include "tavin/lyr/msg/system_v2/pimpl/device_discovery_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../bus_client_fixture.h"
#include "fake_discoverer.h"
#include "support/collector.h"
#include "support/eventually.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/nothing_within.h"
#include "support/pool_keeper.h"
#include "support/temp_dir.h"
#include "support/test_extensions.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/xtn/extension_manager.h"
#include "tavin/xtn/extension_manager_singleton.h"

namespace tavin::lyr::msg::system_v2::pimpl {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
using namespace std::chrono_literals;
using test::Bus_client;
using test::device_message;
using test::event_type_of;
using test::Fake_discoverer;
using List = Device_discovery_node::Discoverer_list;

constexpr int started = pbc::events::DEVICE_DISCOVERY_STARTED;
constexpr int stopped = pbc::events::DEVICE_DISCOVERY_STOPPED;
constexpr int device = pbc::events::DISCOVERED_DEVICE;

// A node on a real system bus with the discoverers the test gives it and
// its events collected.
struct Fixture {
    // The plug-in source returns the current content of plugins at each call, so a test can extend
    // the list and see it after a rebuild. The extension list is a fixed copy. Events are
    // connected before the node joins the bus, so none is missed.
    explicit Fixture(List plugin_discoverers, List extension_discoverers = {}) : plugins(std::move(plugin_discoverers)) {
        node = std::make_unique<Device_discovery_node>([extension_discoverers] { return extension_discoverers; },
                                                       [this] {
                                                           ++plugin_builds;
                                                           return plugins;
                                                       },
                                                       clock);
        connection = node->event_signal().connect([this](const Control_message_safe& m) { events.put(m); });
        node->register_on(bus);
    }

    // Setting the option value alone is not enough; the node takes it over in the second call.
    void set_cache_age(boost::posix_time::time_duration age) {
        node->cache_age_option.value = age;
        node->apply_cache_age_option();
    }
    // Returns once the request is answered, not once the discovery is over. The 5 is the request
    // id and has to come back in responseto.
    void ask() {
        const auto answer = client.ask(node->node_id(), Bus_client::make_request(pbc::DISCOVER_DEVICES, 5));
        ASSERT_TRUE(answer);
        const auto reader = answer->read();
        EXPECT_EQ(reader->response().responseto(), 5);
        EXPECT_EQ(reader->response().type(), pbc::DISCOVER_DEVICES);
        EXPECT_EQ(reader->response().errors_size(), 0);
    }
    // The event types so far, once there are `count` of them.
    std::vector<int> event_types(std::size_t count) {
        std::vector<int> types;
        for (const auto& event : events.wait_for(count)) types.push_back(event_type_of(event));
        return types;
    }
    // A count of 0 waits for nothing, so this looks at the events that have arrived up to now.
    int count_of(int type) {
        const auto types = event_types(0);
        return static_cast<int>(std::count(types.begin(), types.end(), type));
    }

    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    const std::shared_ptr<test::Manual_clock> clock = std::make_shared<test::Manual_clock>();
    std::shared_ptr<sys::System_bus> bus = std::make_shared<sys::System_bus>();
    Bus_client client{bus};
    List plugins;
    std::atomic<int> plugin_builds{0};
    test::Collector<Control_message_safe> events;
    // Comes after the clock, bus, plug-in list, counter and collector, so it is destroyed before
    // them and its jobs never reach a member that is gone.
    std::unique_ptr<Device_discovery_node> node;
    Scoped_connection connection;
};

std::shared_ptr<Fake_discoverer> reporting(const std::string& id, const Control_message_safe& message) {
    return std::make_shared<Fake_discoverer>(id, [message](const auto& report) { report(message); });
}

TEST(DeviceDiscoveryNode, ResendsWithinTheCacheAgeAndDiscoversAgainAfterIt) {
    const auto found = device_message("cam-1");
    test::Log_capture log;  // outlives the node, whose jobs log
    Fixture f({reporting("a", found)});
    f.set_cache_age(boost::posix_time::seconds(2));

    f.ask();
    // Waiting for the stop matters: a second request during the run would take the other path,
    // resending what was found so far.
    EXPECT_EQ(f.event_types(3), (std::vector<int>{started, device, stopped}));
    f.ask();  // resent before the answer
    EXPECT_EQ(f.event_types(4), (std::vector<int>{started, device, stopped, device}));
    EXPECT_EQ(f.events.items()[3], found);
    EXPECT_TRUE(test::logged(log, log::Severity::Info, "Resending cached discovered devices."));

    // The age counts whole seconds and must stay under the maximum.
    f.clock->advance(boost::posix_time::milliseconds(1900));
    // 1900 ms count as 1 whole second, which is under 2, so the cache still serves. The next 100
    // ms make it 2, which is not, and a new run starts. The resend in between does not renew the
    // age, or the last request would still be served from the cache.
    f.ask();
    EXPECT_EQ(f.event_types(5), (std::vector<int>{started, device, stopped, device, device}));
    f.clock->advance(boost::posix_time::milliseconds(100));
    f.ask();
    EXPECT_EQ(f.event_types(8), (std::vector<int>{started, device, stopped, device, device, started, device, stopped}));
    for (const char* text : {"Starting device discovery.", "Finished device discovery."})
        EXPECT_TRUE(test::logged(log, log::Severity::Info, text)) << text;
}

TEST(DeviceDiscoveryNode, ADiscoveryThatFoundNothingIsNotCached) {
    Fixture f({});
    f.ask();
    EXPECT_EQ(f.event_types(2), (std::vector<int>{started, stopped}));
    // The clock has not moved, so it is the empty result and not its age that makes the second
    // request discover again.
    f.ask();
    EXPECT_EQ(f.event_types(4), (std::vector<int>{started, stopped, started, stopped}));
}

TEST(DeviceDiscoveryNode, ARequestDuringARunResendsWhatWasFoundSoFar) {
    test::Gate gate;
    const auto found = device_message("cam-1");
    // Reports first and then blocks, so once the gate is entered the device is known and the run
    // cannot finish. The gate and the message are declared before the fixture because the lambda
    // holds references to them.
    auto slow = std::make_shared<Fake_discoverer>("a", [&](const res::Discoverer::Report& report) {
        report(found);
        gate.pass();
    });
    test::Log_capture log;
    Fixture f({slow});
    f.ask();
    ASSERT_TRUE(gate.wait_inside(1));
    EXPECT_EQ(f.event_types(2), (std::vector<int>{started, device}));
    f.ask();
    EXPECT_EQ(f.event_types(3), (std::vector<int>{started, device, device}));
    EXPECT_TRUE(test::logged(log, log::Severity::Info, "Resending already discovered devices."));
    gate.open();
    EXPECT_EQ(f.event_types(4), (std::vector<int>{started, device, device, stopped}));
    // The second request was served from the running discovery and queued no further one.
    EXPECT_EQ(slow->discover_calls, 1);
}

// Sends LOAD_COMPONENTS straight to the handler, as the component manager
// leaves it: `answered` adds the response, `forwarded` flags the routing
// message as a response.
void deliver_load(Device_discovery_node& node, bool answered, bool forwarded) {
    auto request = Bus_client::make_request(pbc::LOAD_COMPONENTS, 8);
    if (answered) {
        // The writer ends with this block, before the extractor reads the message.
        auto writer = request->write();
        writer->mutable_response()->set_responseto(8);
        writer->mutable_response()->set_type(pbc::LOAD_COMPONENTS);
    }
    auto message = std::make_shared<sys::Message>(request);
    sys::Message_type_extractor::extract(*message);
    message->is_response = forwarded;
    node.receive(message);
}

TEST(DeviceDiscoveryNode, OnlyTheForwardedAnsweredLoadRebuildsAndDiscoversOnce) {
    Fixture f({reporting("a", device_message("cam-1"))});
    f.ask();
    EXPECT_EQ(f.event_types(3), (std::vector<int>{started, device, stopped}));
    EXPECT_EQ(f.plugin_builds, 1);
    // The node does not see this until it asks its plug-in source again, so the discoverer "b"
    // serves as proof of the rebuild.
    f.plugins.push_back(reporting("b", device_message("cam-2")));

    // The plain request and the answer not flagged as a response must both be ignored. The third
    // load discovers although cam-1 was cached just before.
    deliver_load(*f.node, false, false);
    deliver_load(*f.node, true, false);
    deliver_load(*f.node, true, true);  // cache or not
    // Three events from the first run plus started, two devices and stopped make seven. Only the
    // last is compared, which leaves the order of the devices open.
    const auto all = f.event_types(7);
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all.back(), stopped);
    // Seven events do not rule out a further run that starts later, so the count is watched for a
    // while.
    EXPECT_TRUE(test::nothing_within([&] { return f.count_of(started) > 2; })) << "a second discovery";
    EXPECT_EQ(f.count_of(started), 2);
    EXPECT_EQ(f.plugin_builds, 2);
    EXPECT_EQ(f.node->discoverer_ids(), (std::vector<std::string>{"a", "b"}));
}

TEST(DeviceDiscoveryNode, ExtensionDiscoverersWinAnIdClashAndFailingSourcesAreLogged) {
    auto extension = std::make_shared<Fake_discoverer>("x");
    auto plugin_clash = std::make_shared<Fake_discoverer>("x");
    auto plugin = std::make_shared<Fake_discoverer>("y");
    test::Log_capture log;
    Fixture f({plugin_clash, plugin}, {extension});
    // Extension discoverers come first, and the clashing id appears once. The call counts below
    // show that it is the extension's object that was kept.
    EXPECT_EQ(f.node->discoverer_ids(), (std::vector<std::string>{"x", "y"}));
    f.ask();
    EXPECT_EQ(f.event_types(2), (std::vector<int>{started, stopped}));
    EXPECT_EQ(extension->discover_calls, 1);
    EXPECT_EQ(plugin_clash->discover_calls, 0);
    EXPECT_EQ(plugin->discover_calls, 1);

    // A source that throws costs only its own discoverers: the exception is logged and the
    // extension's "x" remains.
    Device_discovery_node failing([] { return List{std::make_shared<Fake_discoverer>("x")}; },
                                  []() -> List { throw std::runtime_error("bad plug-in"); });
    EXPECT_EQ(failing.discoverer_ids(), std::vector<std::string>{"x"});
    EXPECT_TRUE(test::logged(log, log::Severity::Error,
                             "Device_discovery_node: creating discoverers failed: bad plug-in"));
}

TEST(DeviceDiscoveryNode, TakesTheDiscoverersOfTheLoadedExtensions) {
    test::Temp_dir dir;
    test::install_test_extension(dir.path() / "one", "tavin_test_extension");
    test::write_extension_settings(dir.path() / "one", R"({"enabled": true})");
    const auto manager = xtn::Extension_manager_singleton::instance();
    manager->load_extensions({{dir.path()}, false});
    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    // Built without arguments, the node takes its discoverers from the shared extension manager,
    // so the extensions have to be loaded before this line.
    Device_discovery_node node;
    const auto ids = node.discoverer_ids();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_TRUE(ids[0].ends_with(".discoverer.0")) << ids[0];
    EXPECT_TRUE(ids[1].ends_with(".discoverer.1")) << ids[1];
}

TEST(DeviceDiscoveryNode, DestructionStopsTheRunAndCancelsWaitingJobs) {
    std::atomic<bool> leave{false};
    auto busy = std::make_shared<Fake_discoverer>("a", [&](const res::Discoverer::Report& report) {
        // The time limit lets the job end even if the test fails before it sets the flag.
        test::eventually([&] { return leave.load(); }, 20s);
        report(device_message("late"));
    });
    Fixture f({busy});
    f.ask();
    ASSERT_TRUE(test::eventually([&] { return busy->discover_calls == 1; }));
    deliver_load(*f.node, true, true);  // a job that waits for the running one
    // Runs on another thread because the reset blocks until the busy call returns, and this thread
    // has to release that call.
    auto destroyed = std::async(std::launch::async, [&] { f.node.reset(); });
    // An EXPECT on purpose of the flow: leaving here would skip the release, and the future's
    // destructor would then wait for the busy call to time out.
    EXPECT_EQ(destroyed.wait_for(100ms), std::future_status::timeout);  // the busy call holds it
    leave = true;
    ASSERT_EQ(destroyed.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(busy->discover_calls, 1);
    // Still 1, from construction: the waiting load would have built the plug-ins a second time, so
    // it was cancelled and not run.
    EXPECT_EQ(f.plugin_builds, 1);
}

} // namespace
} // namespace tavin::lyr::msg::system_v2::pimpl
