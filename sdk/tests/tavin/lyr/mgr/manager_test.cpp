// The services controller with real layers on loopback ports they pick: which
// services the options start, the client connection to the local server,
// the disconnect on SHUTTING_DOWN, and discovery paused while connected
// (inside a network namespace of the test's own).

#include "tavin/lyr/mgr/manager.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/collector.h"
#include "support/counter.h"
#include "support/eventually.h"
#include "support/free_port.h"
#include "support/log_capture.h"
#include "support/network_namespace.h"
#include "support/nothing_within.h"
#include "support/program_options.h"
#include "tavin/lyr/mgr/presentation_layer_connector.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/options.h"
#include "tavin/util/uri_parser.h"

namespace tavin::lyr::mgr {
namespace {

namespace pbc = pb::controlmessages::v1;
using namespace std::chrono_literals;
using sys_event = msg::sys::pimpl::Layer_event;
using test::logged;
using test::Log_capture;

const std::string connected_line = "Ping_client_node: receive & CONNECTING => CONNECTED";

Control_message_safe message_with_events(const std::vector<pbc::events::EventType>& types) {
    auto base = std::make_shared<pbc::MessageBase>();
    for (const auto type : types) base->add_events()->set_type(type);
    return std::make_shared<Control_message_holder>(std::move(base));
}

// A controller over its own connector, counting its disconnects, with the
// test's options parsed first.
struct Services {
    explicit Services(std::vector<std::string> arguments, bool discovery_on = false) {
        arguments.insert(arguments.end(), {"--v2-ser-net-url", "tcp://127.0.0.1:0", "--v2-discovery", "off"});
        if (!discovery_on) arguments.insert(arguments.end(), {"--discoverer-service", "off"});
        test::parse_program_options(arguments);
    }
    // Deliveries on pool threads may still hold a layer's bus: they go
    // before the test does.
    ~Services() {
        std::vector<std::shared_ptr<msg::sys::System_bus>> buses;
        if (manager) {
            for (const auto& layer : {manager->server_layer(), manager->v2_client_layer()})
                if (layer) buses.push_back(layer->bus());
            manager.reset();
        }
        for (auto& bus : buses) EXPECT_TRUE(test::release_and_wait(bus));
        test::parse_program_options({});
    }

    // Ping answers have come back: the client runs, its events
    // subscription has been made.
    bool client_connected() const {
        return test::eventually([&] { return logged(log, log::Severity::Debug, connected_line); }, 10s);
    }

    // The port the server layer bound (after `run_services`).
    std::string port() const {
        const auto server = manager->server_layer();
        return server ? util::Uri_parser(server->bound_control_url(10s)).port() : std::string();
    }

    Log_capture log;
    std::shared_ptr<Presentation_layer_connector> connector = std::make_shared<Presentation_layer_connector>();
    test::Counter disconnects;
    std::unique_ptr<Manager> manager = std::make_unique<Manager>([this] { disconnects.add(); });
};

TEST(Manager, OptionsChooseTheServices) {
    struct Case {
        std::vector<std::string> arguments;
        bool parse;
        bool server;
        const char* line;
    } cases[] = {
        {{"--v2-server", "on"}, true, true, "System V2 server requested."},
        {{"--v2-server", "off"}, true, false, "System V2 server not requested."},
        // Options missing from the parsed ones count as off.
        {{}, false, false, "System V2 server not requested."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Services services(c.arguments);
        if (!c.parse) po::variables().clear();
        services.manager->start_services("guid-1", services.connector);
        EXPECT_TRUE(logged(services.log, log::Severity::Debug, c.line));
        EXPECT_TRUE(logged(services.log, log::Severity::Debug, "Discoverer service not requested"));
        EXPECT_FALSE(services.manager->discovery_layer());
        EXPECT_EQ(services.manager->server_layer() != nullptr, c.server);
        services.manager->run_services();
        services.manager->connect_to_local_server();
        EXPECT_EQ(services.manager->connected(), c.server);
        EXPECT_EQ(services.manager->v2_client_layer() != nullptr, c.server);
        EXPECT_EQ(services.connector->scheduler_engine_access() != nullptr, c.server);
        services.manager->stop_client();
        services.manager->stop_services();
    }
}

TEST(Manager, LocalClientUrlKeepsSchemeAndPort) {
    struct {
        const char* control;
        const char* client;
    } cases[] = {
        {"tcp://*:12345", "tcp://localhost:12345"},
        {"tcp://*:7000", "tcp://localhost:7000"},
        {"tcp://127.0.0.1:7001", "tcp://localhost:7001"},
    };
    for (const auto& c : cases) EXPECT_EQ(Manager::local_client_url(c.control), c.client) << c.control;
}

TEST(Manager, ConnectsToItsOwnServerWithTheLocalEngine) {
    Services services({});
    auto& manager = *services.manager;
    manager.start_services("guid-own", services.connector);
    manager.run_services();
    manager.connect_to_local_server();
    const auto server = manager.server_layer();
    const auto client = manager.v2_client_layer();
    ASSERT_TRUE(server && client);
    const std::string port = services.port();
    ASSERT_FALSE(port.empty());
    EXPECT_NE(port, "0");
    EXPECT_EQ(client->target_url(), "tcp://localhost:" + port);
    EXPECT_EQ(client->system_guid(), "guid-own");
    EXPECT_EQ(services.connector->scheduler_engine_access(),
              std::static_pointer_cast<Scheduler_engine_access>(server));
    EXPECT_TRUE(logged(services.log, log::Severity::Debug,
                       "Server and client are running on same system: system_guid = guid-own"));
    EXPECT_TRUE(services.client_connected());

    // Another system: the same client layer, no engine access.
    manager.connect("tcp://127.0.0.1:" + port, System_version::System_v2_copper_wren, "guid-other");
    EXPECT_EQ(manager.v2_client_layer(), client);
    EXPECT_EQ(client->system_guid(), "guid-other");
    EXPECT_FALSE(services.connector->scheduler_engine_access());
    EXPECT_TRUE(logged(services.log, log::Severity::Debug,
                       "Server and client are not running on same system: guid-other != guid-own"));
    manager.stop_client();
    manager.stop_services();
    EXPECT_EQ(services.disconnects.value(), 0);
}

TEST(Manager, ServerStoppingTwiceDisconnectsTheClientOnce) {
    Services services({});
    auto& manager = *services.manager;
    manager.start_services("guid-2", services.connector);
    manager.run_services();
    manager.connect_to_local_server();
    ASSERT_TRUE(services.client_connected());
    const auto client = manager.v2_client_layer();

    // SHUTTING_DOWN on stop and again as on destruction.
    manager.server_layer()->stop();
    manager.server_layer()->stop();
    ASSERT_TRUE(services.disconnects.wait_for(1));
    EXPECT_FALSE(manager.connected());
    EXPECT_TRUE(test::nothing_within([&] { return services.disconnects.value() > 1; }, 500ms));

    // A later connect reuses the layer.
    manager.connect_to_local_server();
    EXPECT_TRUE(manager.connected());
    EXPECT_EQ(manager.v2_client_layer(), client);
    manager.stop_client();
    manager.stop_services();
}

TEST(Manager, OneDisconnectPerShuttingDownWhileConnected) {
    using pbc::events::NEW_PIPELINE_STATE;
    using pbc::events::SHUTTING_DOWN;
    const auto v1 = System_version::System_v1_garnet_vole;
    const auto v2 = System_version::System_v2_copper_wren;
    struct Case {
        const char* name;
        std::vector<Control_message_safe> messages;
        System_version bound;
        int disconnects;
    } cases[] = {
        {"state then shutting down", {message_with_events({NEW_PIPELINE_STATE, SHUTTING_DOWN})}, v2, 1},
        {"two in one message", {message_with_events({SHUTTING_DOWN, SHUTTING_DOWN})}, v2, 1},
        {"two messages at once", {message_with_events({SHUTTING_DOWN}), message_with_events({SHUTTING_DOWN})}, v2, 1},
        {"state only", {message_with_events({NEW_PIPELINE_STATE})}, v2, 0},
        {"no events", {message_with_events({})}, v2, 0},
        {"no message", {nullptr}, v2, 0},
        {"other generation", {message_with_events({SHUTTING_DOWN})}, v1, 0},
    };
    Services services({"--v2-server", "off"});
    auto& manager = *services.manager;
    manager.start_services("guid-3", services.connector);
    // Nobody answers there; the client only has to be connected.
    const auto nowhere = test::unserved_tcp_endpoint();
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager.connect(nowhere, v2, "guid-3");
        for (const auto& message : c.messages) manager.on_control_message(c.bound, message);
        expected += c.disconnects;
        EXPECT_TRUE(services.disconnects.wait_for(expected));
        EXPECT_TRUE(test::nothing_within([&] { return services.disconnects.value() > expected; }));
        EXPECT_EQ(manager.connected(), c.disconnects == 0);
    }
    // Not connected (the last case left the client connected): ignored.
    manager.disconnect();
    ASSERT_TRUE(services.disconnects.wait_for(++expected));
    ASSERT_FALSE(manager.connected());
    manager.on_control_message(v2, message_with_events({SHUTTING_DOWN}));
    EXPECT_TRUE(test::nothing_within([&] { return services.disconnects.value() > expected; }));
}

// A connect on this thread and the disconnects it races on the pool.
TEST(Manager, ConnectRacingAPostedDisconnectIsClean) {
    Services services({"--v2-server", "off"});
    auto& manager = *services.manager;
    manager.start_services("guid-4", services.connector);
    const auto nowhere = test::unserved_tcp_endpoint();
    const auto shutting_down = message_with_events({pbc::events::SHUTTING_DOWN});
    const auto v2 = System_version::System_v2_copper_wren;
    // The socket loops stop at once: a reconnect costs no poll timeout.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) {
        manager.connect(nowhere, v2, "guid-4");
        manager.on_control_message(v2, shutting_down);
        manager.connect(nowhere, v2, "guid-4");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // The last posted disconnect finds the last connect, whatever order the
    // others ran in.
    EXPECT_TRUE(services.disconnects.wait_for(1));
    EXPECT_LE(services.disconnects.value(), 8);
    manager.stop_client();
    // A disconnect still queued when the controller goes never runs.
    manager.connect(nowhere, v2, "guid-4");
    manager.on_control_message(v2, shutting_down);
}

// Inside a namespace: with both services on, discovery pauses once the
// application has connected to its own server and resumes after the
// server's SHUTTING_DOWN.
TEST(Manager, DiscoveryPausesWhileConnected) {
    TAVIN_IN_NETWORK_NAMESPACE();
    Services services({"--discoverer-url", test::free_tcp_endpoint()}, true);
    auto& manager = *services.manager;
    manager.set_discovery_cycle({2, 50ms});
    manager.start_services("guid-5", services.connector);
    const auto discovery = manager.discovery_layer();
    ASSERT_TRUE(discovery);
    EXPECT_TRUE(logged(services.log, log::Severity::Debug, "Discoverer service requested"));
    test::Collector<sys_event> events;
    const Scoped_connection recording = discovery->layer_events().connect([&](sys_event event) { events.put(event); });
    manager.run_services();
    ASSERT_TRUE(test::eventually([&] { return discovery->running(); }));
    EXPECT_FALSE(discovery->paused());

    manager.connect_to_local_server();
    EXPECT_TRUE(discovery->paused());
    ASSERT_TRUE(services.client_connected());
    manager.server_layer()->stop();
    ASSERT_TRUE(services.disconnects.wait_for(1));
    EXPECT_FALSE(discovery->paused());
    EXPECT_TRUE(discovery->running());
    EXPECT_EQ(events.wait_for(3), (std::vector<sys_event>{sys_event::Start, sys_event::Pause, sys_event::Resume}));
    manager.stop_client();
    manager.stop_services();
    EXPECT_FALSE(discovery->running());
}

} // namespace
} // namespace tavin::lyr::mgr
