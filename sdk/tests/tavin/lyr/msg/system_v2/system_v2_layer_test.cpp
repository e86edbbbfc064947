/*
 * Builds layers in the test's own process and looks at them from inside. Server_layer parses the
 * given options and brings up a whole server, whose node slots, runnables, addresses and bus ids
 * are then inspected. Where a bare System_v2_layer is enough, the options are parsed first,
 * because the layer takes its settings from them. The discovery tests send requests from a peer
 * process within a network namespace, and the later tests follow messages through the layer node,
 * the order of events on stop, and the order of the registered options.
 */
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "bus_client_fixture.h"
#include "server_layer_fixture.h"
#include "support/collector.h"
#include "support/discovery_peer.h"
#include "support/free_port.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/network_namespace.h"
#include "support/nothing_within.h"
#include "tavin/lyr/msg/sys/setup_attempts.h"
#include "tavin/lyr/msg/system_v2/server_node_set.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/options.h"
#include "tavin/run/runnable.h"
#include "tavin/run/runnable_wrapper_with_type.h"
#include "tavin/util/local_host_name.h"
#include "tavin/util/rec/recording_manager.h"
#include "tavin/util/rec/recording_manager_singleton.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

namespace pb = tavin::pb::controlmessages::v1;
using test::Server_layer;

TEST(SystemV2Layer, ServerSetUpTakesTwoAttemptsAndFillsEverySlot) {
    Server_layer server;
    const auto& layer = *server.layer();
    EXPECT_EQ(layer.role(), "server");
    EXPECT_EQ(layer.system_guid(), "test-guid");
    // One attempt is not enough for every node, and the second must leave no slot empty. A change
    // that needs a third attempt fails here.
    EXPECT_EQ(layer.setup_attempts(), 2);
    EXPECT_TRUE(layer.server_nodes().empty_slots().empty());
    // The control address came from the option before any node was made;
    // the server reports the port it got for it.
    EXPECT_EQ(layer.control_url(), Server_layer::any_port_url);
    EXPECT_EQ(layer.server_nodes().rep_server->endpoint(), Server_layer::any_port_url);
    // The configured address asks for any free port, while the bound one names the port obtained.
    // Peers have to use the bound address.
    EXPECT_EQ(layer.bound_control_url(), server.control_url());
    EXPECT_NE(server.control_url(), Server_layer::any_port_url);
    // The recording manager's runnable, then the REP server's.
    ASSERT_EQ(server.runnables().size(), 2u);
    // The cast turns the singleton into the type held in the list, so that the two pointers can be
    // compared as the same object.
    EXPECT_EQ(server.runnables()[0], std::dynamic_pointer_cast<run::Runnable>(util::rec::Recording_manager_singleton::instance()));
    using Rep_runnable = run::Runnable_wrapper_with_type<Rep_server, run::Runnable::blocking>;
    // The cast succeeds only for a blocking runnable that wraps a Rep_server; object() then shows
    // that it runs the very server held in the node set.
    const auto* rep = dynamic_cast<const Rep_runnable*>(server.runnables()[1].get());
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->object(), layer.server_nodes().rep_server);

    auto& provider = layer.bus()->node_id_provider();
    for (const char* id : {"System_V2", "EVENT_SERVICE", "COMPONENT_MANAGER_SERVICE", "SCHEDULER_ENGINE_SERVICE",
                           "DEVICE_DISCOVERY_SERVICE", "PING_REPLY"})
        EXPECT_TRUE(provider.has_key(id)) << id;
}

TEST(SystemV2Layer, DeviceDiscoveryCacheAgeIsAPositiveDuration) {
    // Zero is refused as well as a negative value, and already by the parser, so no layer is built
    // for either.
    for (const char* value : {"00:00:00", "-00:00:01"}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(test::parse_program_options({"--v2-maximum-device-discovery-cache-age", value}), std::exception);
    }
    Server_layer server({"--v2-maximum-device-discovery-cache-age", "00:00:05"});
    EXPECT_EQ(server.layer()->server_nodes().device_discovery->cache_age_option.value,
              boost::posix_time::seconds(5));
}

TEST(SystemV2Layer, DiscoveryOffLeavesTheDiscoverableNodeIdle) {
    // The capture has to exist before the server, as the message about discoverability is logged
    // during set-up.
    test::Log_capture capture;
    Server_layer server;  // "--v2-discovery off"
    const auto& node = server.layer()->server_nodes().discoverable;
    // The node is made even when discovery is off, so its slot is filled; it is merely given no
    // runnable, as the loop below checks.
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->discovery_enabled());
    EXPECT_TRUE(test::logged(capture, log::Severity::Debug, "Discoverability not requested"));
    EXPECT_FALSE(test::logged(capture, log::Severity::Debug, "Discoverability requested"));
    using Discoverable_runnable =
        run::Runnable_wrapper_with_type<sys::pimpl::Discoverable_system_node, run::Runnable::blocking>;
    for (const auto& runnable : server.runnables())
        EXPECT_EQ(dynamic_cast<const Discoverable_runnable*>(runnable.get()), nullptr);
}

TEST(SystemV2Layer, DiscoveryOffAnswersNothing) {
    // Keeps the discovery traffic within a network of its own, so no system on the surrounding
    // network can answer in place of this server.
    TAVIN_IN_NETWORK_NAMESPACE();
    Server_layer server({"--v2-discovery", "off"});
    auto peer = test::start_discovery_peer("request", {"127.0.0.1", "5555", "requester", "1", "127.0.0.1",
                                                       "7,tcp://*:" + std::to_string(test::free_tcp_port())});
    const auto answers = test::read_answers(*peer);
    // No result at all is a failure of its own. Only an empty list means that the peer listened
    // and heard nothing.
    ASSERT_TRUE(answers);
    EXPECT_TRUE(answers->empty());
}

TEST(SystemV2Layer, DiscoverableServerAnswersDiscoveryRequests) {
    TAVIN_IN_NETWORK_NAMESPACE();
    test::Log_capture capture;
    Server_layer server({"--v2-discovery", "on", "--v2-name", "Lab_rig", "--v2-webbuilder", "on"});
    EXPECT_TRUE(test::logged(capture, log::Severity::Debug, "Discoverability requested"));
    // The discoverable node's runnable comes first.
    ASSERT_EQ(server.runnables().size(), 3u);
    using Discoverable_runnable =
        run::Runnable_wrapper_with_type<sys::pimpl::Discoverable_system_node, run::Runnable::blocking>;
    const auto* discoverable = dynamic_cast<const Discoverable_runnable*>(server.runnables()[0].get());
    ASSERT_NE(discoverable, nullptr);
    EXPECT_EQ(discoverable->object(), server.layer()->server_nodes().discoverable);

    auto peer = test::start_discovery_peer("request", {"127.0.0.1", "5555", "requester", "1.5", "127.0.0.1",
                                                       "7,tcp://*:" + std::to_string(test::free_tcp_port())});
    auto answers = test::read_answers(*peer);
    ASSERT_TRUE(answers);
    ASSERT_EQ(answers->size(), 1u);
    auto& answer = answers->front();
    EXPECT_EQ(answer["name"], "Lab_rig");
    EXPECT_EQ(answer["guid"], "test-guid");
    EXPECT_EQ(answer["hostname"], "127.0.0.1");
    // The answer gives the addresses with the ports really in use, not the configured address that
    // asks for any port, so a client can connect to them as they stand.
    EXPECT_EQ(answer["s0_url"], server.control_url());
    EXPECT_EQ(answer["s1_url"], server.events_url());
    EXPECT_EQ(answer["s2_url"], "http://" + util::local_host_name() + "/webbuilder");
}

TEST(SystemV2Layer, DefaultControlAddressWithoutTheOption) {
    // Parsing an empty command line sets the options to their defaults, whatever an earlier test
    // had parsed.
    test::parse_program_options({});
    System_v2_layer layer;
    EXPECT_EQ(layer.control_url(), "tcp://*:12345");
    // "*" is an address to listen on and nothing can connect to it, so the target address puts the
    // local host in its place.
    EXPECT_EQ(layer.target_url(), "tcp://127.0.0.1:12345");
    EXPECT_EQ(System_v2_layer::option_prefix(), "v2-");
}

TEST(SystemV2Layer, EveryProcessorBridgeHasANameOfItsOwn) {
    // Both servers live at the same time in one process, so names shared between their bridges
    // would really meet.
    Server_layer first;
    Server_layer second;
    const auto& a = *first.layer()->server_nodes().network_bridge;
    const auto& b = *second.layer()->server_nodes().network_bridge;
    for (const auto* bridge : {&a, &b}) {
        const std::string router = bridge->router_node->id();
        const std::string bus = bridge->bus_node->id();
        // An id is 36 characters, the length of a UUID in text form, followed by the end's name:
        // 36 + 7 for "router_".
        ASSERT_EQ(router.size(), 36u + 7u);
        EXPECT_EQ(router.substr(36), "router_");
        EXPECT_EQ(bus.substr(36), "bus_");
        // The two ends of one bridge share the unique part and differ only in the name after it.
        EXPECT_EQ(router.substr(0, 36), bus.substr(0, 36));
    }
    EXPECT_NE(a.router_node->id(), b.router_node->id());
}

TEST(SystemV2Layer, SetUpStillMissingNodesAfterThreeAttemptsLogsThemAndKeepsTheRunnables) {
    test::Log_capture capture;
    int attempts = 0;
    const auto result = sys::run_setup_attempts(
        "server",
        [&](sys::Runnables& runnables) {
            // Each attempt adds one runnable and reports that nodes are still missing. Three
            // runnables at the end show that those of every attempt are kept, not just the last
            // one's.
            ++attempts;
            runnables.push_back(nullptr);
            return false;
        },
        [] { return std::vector<std::string>{"start-up options", "RPC"}; });
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(result.attempts, 3);
    EXPECT_FALSE(result.all_made);
    EXPECT_EQ(result.runnables.size(), 3u);
    EXPECT_TRUE(test::logged(capture, log::Severity::Error,
                             "System_v2_layer: server set-up left nodes unmade after 3 attempts: start-up options, RPC."));
}

// The layer node passes answers of its types up "control_pipe" while the
// layer runs, and nothing else; requests written before the start are lost.
TEST(SystemV2Layer, LayerNodePassesItsAnswersUpOnlyWhileRunning) {
    test::parse_program_options({});
    System_v2_layer layer;
    test::Collector<Control_message_safe> upstream;
    // Declared after the collector so that it disconnects before the collector is destroyed.
    Scoped_connection connection = layer.control_pipe()->flow_model()->connect_receiver(
        [&](const Control_message_safe& message) { upstream.put(message); });
    // Straight into the layer node, or over the bus (which filters by type).
    auto answer = [&](pb::MessageType type, bool by_bus = false) {
        // The message begins as a request of the given type; clearing the request and filling in a
        // response to id 5 turns it into an answer.
        auto control = test::Bus_client::make_request(type, 5);
        {
            // The block ends the writer's life before the message is handed on and read.
            auto writer = control->write();
            writer->clear_request();
            writer->mutable_response()->set_responseto(5);
            writer->mutable_response()->set_type(type);
        }
        auto message = std::make_shared<sys::Message>(control);
        // The message is made by hand here, so its type has to be extracted before sending: the
        // bus filters by it.
        sys::Message_type_extractor::extract(*message);
        if (by_bus)
            layer.bus()->send(message);
        else
            layer.receive(message);
        return control;
    };

    // Neither this request nor the answer after it may show up later; the list compared below
    // holds neither.
    layer.control_request_pipe()->flow_model()->forward(test::Bus_client::make_request(pb::PING, 1));
    answer(pb::PING);
    layer.run();
    // START_PIPELINE is not among the types that the layer node takes from the bus. It is sent
    // first, so it would be ahead of the expected answer if it got through.
    answer(pb::START_PIPELINE, true);
    const auto passed = answer(pb::GET_RUNNING_STATE, true);
    upstream.wait_for(1);
    // Waiting for the first message is not enough, since an unwanted second one could come a
    // little later.
    EXPECT_TRUE(test::nothing_within([&] { return upstream.items().size() > 1; }));
    EXPECT_EQ(upstream.items(), std::vector<Control_message_safe>{passed});
    layer.stop();
    answer(pb::PING);
    EXPECT_EQ(upstream.items().size(), 1u);
}

TEST(SystemV2Layer, StopPublishesShuttingDownBeforeTheNodesHearStop) {
    Server_layer server;
    auto& layer = *server.layer();
    // The two callbacks may run on different threads, so each access to the list takes this lock.
    std::mutex mutex;
    std::vector<std::string> order;
    // Both connections are declared after the list and the mutex and so end before them. The
    // server, declared first, stops again when it is destroyed, and by then no callback is left to
    // touch them.
    Scoped_connection events = layer.server_nodes().event_service->event_signal().connect(
        [&](const Control_message_safe& message) {
            const auto reader = message->read();
            if (reader->events_size() == 1 && reader->events(0).type() == pb::events::SHUTTING_DOWN) {
                // Comparing the serialised bytes with an event that has only its type set shows
                // that no other field was filled in.
                pb::events::EventBase bare;
                bare.set_type(pb::events::SHUTTING_DOWN);
                EXPECT_EQ(reader->events(0).SerializeAsString(), bare.SerializeAsString());
                std::lock_guard lock(mutex);
                order.push_back("SHUTTING_DOWN");
            }
        });
    Scoped_connection stop = layer.layer_events().connect([&](sys::pimpl::Layer_event event) {
        if (event != sys::pimpl::Layer_event::Stop) return;
        std::lock_guard lock(mutex);
        order.push_back("Stop");
    });
    layer.stop();
    EXPECT_FALSE(layer.running());
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"SHUTTING_DOWN", "Stop"}));
}

// "--help" and the settings template list the options in registration
// order: the "System V2" group, then "System V2 client".
TEST(SystemV2LayerOptions, AreRegisteredInTheDocumentedOrder) {
    std::vector<std::string> names;
    // Only options beginning with "v2-" count. "v2-server" is left out because it is registered
    // with the "Services" group.
    for (const auto& option : po::options().options())
        if (option->long_name().rfind("v2-", 0) == 0 && option->long_name() != "v2-server")  // "Services"
            names.push_back(option->long_name());
    // The comparison covers order as well as names, so a new "v2-" option has to be entered here
    // at the place where it is registered.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "v2-ser-net-url", "v2-show-upstream", "v2-discovery", "v2-name", "v2-webbuilder-endpoint",
                         "v2-webbuilder", "v2-log-events", "v2-pipeline", "v2-start-pipeline",
                         "v2-start-pipeline-delay", "v2-persistent-pipeline", "v2-cmp-search-path",
                         "v2-unrestricted-load-components", "v2-synchronous-scheduler-engine",
                         "v2-compute-statistics", "v2-compute-statistics-interval", "v2-store-changed-properties",
                         "v2-maximum-device-discovery-cache-age", "v2-data-content", "v2-ssh-server",
                         "v2-ssh-server-endpoint", "v2-com-service", "v2-request-statistics",
                         "v2-request-statistics-interval"}));
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
