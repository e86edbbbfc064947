/*
 * Exercises the second-generation client layer against a scripted system, a real server layer and
 * a serial relay. A test usually starts the peer, then a Client_layer with the peer's URL, and
 * waits for CONNECTED before it goes on. Requests enter through the request pipe or directly at
 * the network client node on the bus; results are read from the collected upstream messages and
 * from the requests the peer reports. Both records are cumulative, so expectations are written as
 * growing totals. Peers are declared before the client, so that the client is destroyed first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bus_client_fixture.h"
#include "client_layer_fixture.h"
#include "server_layer_fixture.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tavin/lyr/msg/system_v2/client_node_set.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/run/runnable_wrapper_with_type.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

namespace pb = tavin::pb::controlmessages::v1;
using namespace std::chrono_literals;
using sys::pimpl::Network_client_node;
using test::Client_layer;
using test::Fake_system;
using test::Seen_request;

// Plain ints, so that they compare directly with the lists from connection_states().
constexpr int connecting = pb::events::ConnectionStateEventMessage::CONNECTING;
constexpr int connected = pb::events::ConnectionStateEventMessage::CONNECTED;
constexpr int disconnected = pb::events::ConnectionStateEventMessage::DISCONNECTED;
constexpr int lost = pb::events::ConnectionStateEventMessage::LOST;

std::vector<int> types_of(const std::vector<Seen_request>& requests) {
    std::vector<int> types;
    for (const auto& request : requests) types.push_back(request.type);
    return types;
}

bool is_type(const Seen_request& request, int type) { return request.type == type; }

bool is_statistics(const Seen_request& request) { return is_type(request, pb::GET_CONNECTION_STATISTICS); }

// The statistics requests the system took within `settle`.
std::size_t statistics_taken(Fake_system& system, std::chrono::milliseconds settle) {
    // requests() returns everything since the system started, so this is a running total. Tests
    // take it twice and compare to see whether requests still flow.
    const auto all = system.requests(settle);
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), is_statistics));
}

// Timings and timeouts keep the short defaults of Settings.
Client_layer::Settings with_url(const std::string& url, std::vector<std::string> arguments = {}) {
    Client_layer::Settings settings;
    settings.url = url;
    settings.arguments = std::move(arguments);
    return settings;
}

TEST(ClientLayer, SetUpTakesTwoAttemptsAndSetUrlRetargetsTheTransports) {
    // Uses the layer without the fixture, so nothing runs and set_url() can be checked step by
    // step.
    test::parse_program_options({});
    System_v2_layer layer;
    const auto runnables = layer.setup_client("guid");
    EXPECT_EQ(layer.role(), "client");
    EXPECT_EQ(layer.setup_attempts(), 2);
    const auto& nodes = layer.client_nodes();
    EXPECT_TRUE(nodes.empty_slots().empty());
    // The events client's SUB server is the only runnable, on the events
    // address of the default target.
    ASSERT_EQ(runnables.size(), 1u);
    using Sub_runnable = run::Runnable_wrapper_with_type<sys::pimpl::Events_client::Sub_server, run::Runnable::blocking>;
    // The cast succeeds only for a blocking wrapper around the SUB server; the check after it ties
    // that wrapper to the very server the events client uses.
    const auto* sub = dynamic_cast<const Sub_runnable*>(runnables[0].get());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->object(), nodes.events_client->server());
    EXPECT_EQ(sub->object()->endpoint(), "tcp://127.0.0.1:12346");
    for (const char* id : {"System_V2", "LIST_COMPONENTS", "NETWORK_CLIENT"})
        EXPECT_TRUE(layer.bus()->node_id_provider().has_key(id)) << id;
    // The statistics node gets its events through this list. With statistics switched off the list
    // is empty, as a later test checks.
    EXPECT_EQ(nodes.events_client->forwards(), std::vector<util::bus::Node_id>{nodes.statistics->node_id()});
    // No URL given yet: no transport.
    EXPECT_EQ(nodes.network_client->transport(), Network_client_node::Transport::none);

    struct Case {
        std::string url;
        Network_client_node::Transport transport;
        std::string target;
        std::string events;
        bool polls;
    } cases[] = {
        {"com:///dev/ttyACM0", Network_client_node::Transport::serial, "/dev/ttyACM0", "", true},
        {"tcp://10.0.0.5:4000", Network_client_node::Transport::zmq, "tcp://10.0.0.5:4000", "tcp://10.0.0.5:4001",
         false},
        {"tcp://host:7/com://x", Network_client_node::Transport::zmq, "tcp://host:7/com://x", "tcp://host:8", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        layer.set_url(c.url);
        EXPECT_EQ(layer.target_url(), c.url);
        EXPECT_EQ(nodes.network_client->transport(), c.transport);
        EXPECT_EQ(nodes.network_client->target(), c.target);
        EXPECT_EQ(nodes.events_client->server()->endpoint(), c.events);
        EXPECT_EQ(nodes.capabilities->polls_running_state(), c.polls);
    }
}

TEST(ClientLayer, RequestsBeforeAnyUrlComeBackUnchangedAtOnce) {
    // Settings without a URL, so the network client has no transport to send on.
    Client_layer client({});
    auto& layer = client.layer();
    test::Bus_client sender(layer.bus());
    const auto request = test::Bus_client::make_request(pb::GET_PIPELINE, 4);
    const auto start = std::chrono::steady_clock::now();
    // Asks the network client node directly, past the request pipe, to see exactly what comes
    // back.
    const auto answer = sender.ask(layer.client_nodes().network_client->node_id(), request);
    // Well below the 1 s request timeout, so the request cannot have waited for one.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    // Compares pointers: the very message that was sent comes back, still without a response.
    ASSERT_EQ(answer, request);
    EXPECT_FALSE(answer->read()->has_response());
    EXPECT_EQ(answer->read()->request().id(), 4);
}

TEST(ClientLayer, ConnectsThenFetchesTheInitialListAndTheFollowUps) {
    Fake_system system;
    Client_layer client(with_url(system.control_url()));
    ASSERT_TRUE(client.wait_for_state(connected));
    EXPECT_EQ(client.connection_states(), (std::vector<int>{connecting, connected}));
    // The filter keeps everything, so first[0] is the first request the system ever took.
    const auto first = system.wait_requests(1, [](const Seen_request&) { return true; });
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].type, pb::PING);
    EXPECT_EQ(first[0].id, 1);

    auto fetched = system.wait_requests(6, test::not_ping_or_statistics);
    EXPECT_EQ(types_of(fetched), (std::vector<int>{55, 57, 76, 83, 85, 54}));
    // These run from 1 to 6 although the first ping also had Id 1, so pings are numbered apart
    // from them.
    for (std::size_t i = 0; i < fetched.size(); ++i) EXPECT_EQ(fetched[i].id, static_cast<int>(i + 1));

    // Each follow-up after the queue ran empty; the events go up
    // "control_pipe" first. A step that brings nothing is checked by the
    // next: a wrong follow-up would come before that step's own.
    struct Step {
        const char* command;
        std::vector<int> expected;  // what comes next (nothing: checked later)
    } steps[] = {
        {"event 50 1", {56}},       // RUNNING
        {"event 50 1", {}},         // RUNNING again: nothing
        {"event 50 2", {76}},       // INITIALIZED
        {"event 57", {83}},         // DATA_CONTENT_UPDATE
    };
    // Holds the full expected history, because wait_requests() also returns everything from the
    // start.
    std::vector<int> expected = types_of(fetched);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        system.command(step.command);
        expected.insert(expected.end(), step.expected.begin(), step.expected.end());
        // After the first step seven requests are expected. The repeated RUNNING adds none, so the
        // wait returns at once with those seven. The third step waits for an eighth, which has to
        // be 76; a second 56 would stand in its place and fail there.
        fetched = system.wait_requests(expected.size(), test::not_ping_or_statistics);
        EXPECT_EQ(types_of(fetched), expected);
    }
    // The application loads components: its answer goes up, and the
    // component list follows.
    client.send_request(pb::LOAD_COMPONENTS, 500);
    // The application's own request comes first, then the component list that follows from its
    // answer.
    expected.insert(expected.end(), {81, 55});
    fetched = system.wait_requests(expected.size(), test::not_ping_or_statistics);
    EXPECT_EQ(types_of(fetched), expected);
    // Asks for one more than expected, so a correct run uses up the 600 ms and returns the
    // unchanged list.
    fetched = system.wait_requests(expected.size() + 1, test::not_ping_or_statistics, 600ms);
    EXPECT_EQ(types_of(fetched), expected) << "nothing beyond the follow-ups";

    std::size_t events_up = 0;
    for (const auto& message : client.output().items())
        for (const auto& event : message->read()->events()) events_up += event.type() == pb::events::NEW_PIPELINE_STATE;
    // Three steps send event 50. The repeated RUNNING goes up as well, although it causes no new
    // request.
    EXPECT_EQ(events_up, 3u);
    EXPECT_EQ(client.answers_of_type(pb::LOAD_COMPONENTS).size(), 1u);
}

TEST(ClientLayer, SilenceGivesLostAfterTheGapAndAnAnswerConnectsAgain) {
    Fake_system system;
    Client_layer client(with_url(system.control_url()));
    ASSERT_TRUE(client.wait_for_state(connected));
    system.command("silent");
    // Read after the acknowledgement, when the system has already gone silent.
    const auto silent_since = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.wait_for_state(lost));
    // Two unanswered pings at the connected interval (1 s) before LOST.
    EXPECT_GE(std::chrono::steady_clock::now() - silent_since, 1s);
    system.command("answer");
    ASSERT_TRUE(client.wait_for_state(connected));
    // The whole history is compared: one LOST, and no CONNECTING between it and the new CONNECTED.
    const auto states = client.connection_states();
    EXPECT_EQ(states, (std::vector<int>{connecting, connected, lost, connected}));
}

TEST(ClientLayer, StatisticsFollowTheIntervalWhileThePipelineRuns) {
    Fake_system system;
    Client_layer client(with_url(system.control_url(), {"--v2-request-statistics-interval", "00:00:00.400"}));
    // The initial requests are let through first, so that the zero below does not merely reflect a
    // client still starting.
    ASSERT_EQ(system.wait_requests(6, test::not_ping_or_statistics).size(), 6u);
    EXPECT_EQ(statistics_taken(system, 600ms), 0u) << "nothing runs yet";

    system.command("event 50 1");
    const auto start = std::chrono::steady_clock::now();
    auto sent = system.wait_requests(3, is_statistics);
    ASSERT_EQ(sent.size(), 3u);
    // Two intervals of 400 ms make 800 ms. The bound is 100 ms lower because the first request may
    // go out before the clock is read.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 700ms);  // two intervals after the first
    EXPECT_EQ(sent[0].id, 1);
    EXPECT_EQ(sent[2].id, 3);

    // A STOPPED event does not stop them; a NO_PIPELINE event does.
    system.command("event 50 3");
    // Two more than the three already seen, so the requests have to continue after the STOPPED
    // event.
    sent = system.wait_requests(sent.size() + 2, is_statistics);
    system.command("event 50 0");
    // The first 500 ms take in what was still on its way. The next second spans two whole
    // intervals, so a timer still running would raise the total.
    auto settled = statistics_taken(system, 500ms);
    EXPECT_EQ(statistics_taken(system, 1000ms), settled);

    // Running again, until a STOPPED answer to GET_RUNNING_STATE.
    system.command("event 50 1");
    // One request beyond the settled total is enough to show that the timer has started again.
    EXPECT_EQ(system.wait_requests(settled + 1, is_statistics).size(), settled + 1);
    system.command("running 3");
    client.send_request(pb::GET_RUNNING_STATE, 700);
    // Id 700 tells the application's request from those the client sends itself. Once it is taken,
    // the same two-total comparison shows that the answer ended the requests, which the STOPPED
    // event had not done.
    ASSERT_EQ(system.wait_requests(1, [](const Seen_request& r) { return r.id == 700; }).size(), 1u);
    settled = statistics_taken(system, 500ms);
    EXPECT_EQ(statistics_taken(system, 1000ms), settled);
}

TEST(ClientLayer, StatisticsOffNeverRequestsAndSaysSoAtDebug) {
    // Made before the layer, because the line it looks for is logged while the layer is being made
    // and started.
    test::Log_capture capture;
    Fake_system system;
    Client_layer client(with_url(system.control_url(), {"--v2-request-statistics", "off",
                                                         "--v2-request-statistics-interval", "00:00:00.200"}));
    EXPECT_TRUE(test::logged(capture, log::Severity::Debug, "Connection statistics client not requested"));
    const auto& nodes = client.layer().client_nodes();
    // The node exists even when statistics are off; what is missing is the forwarding of events to
    // it.
    ASSERT_TRUE(nodes.statistics);
    EXPECT_TRUE(nodes.events_client->forwards().empty());
    ASSERT_EQ(system.wait_requests(6, test::not_ping_or_statistics).size(), 6u);
    system.command("event 50 1");
    // Waiting for the seventh request proves that the client has acted on RUNNING. The 800 ms
    // below then cover four intervals of 200 ms without a statistics request.
    ASSERT_EQ(system.wait_requests(7, test::not_ping_or_statistics).size(), 7u);  // the catalogue
    EXPECT_EQ(statistics_taken(system, 800ms), 0u);
}

TEST(ClientLayer, StatisticsIntervalMustBePositive) {
    for (const char* value : {"00:00:00", "-00:00:01"}) {
        SCOPED_TRACE(value);
        // The value is refused while the options are parsed, before any layer exists.
        EXPECT_THROW(test::parse_program_options({"--v2-request-statistics-interval", value}), std::exception);
    }
    test::parse_program_options({});
}

TEST(ClientLayer, LateAnswerNeverPairsWithTheNextRequest) {
    Fake_system system;
    Client_layer client(with_url(system.control_url()));
    ASSERT_TRUE(client.wait_for_state(connected));
    test::Bus_client sender(client.layer().bus());
    const auto network_client = client.layer().client_nodes().network_client->node_id();
    // The 1500 ms delay outlasts the 1 s timeout, so the first ask() gets its request back without
    // a response.
    system.command("delay 52 1500");
    const auto late = sender.ask(network_client, test::Bus_client::make_request(pb::LIST_GRABBER_PLUGINS, 901));
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->read()->has_response()) << "timed out after 1 s";
    // The late answer to 901 falls due about half a second into this exchange. It has the same
    // type, so only the Id checked below shows that it was not taken for the answer to 902.
    const auto next = sender.ask(network_client, test::Bus_client::make_request(pb::LIST_GRABBER_PLUGINS, 902));
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->read()->has_response());
    EXPECT_EQ(next->read()->response().responseto(), 902);
}

// The writer of "control_request_pipe" (the GUI thread) never waits for an
// exchange, and the answers come up in the order the requests went in.
TEST(ClientLayer, RequestsReturnAtOnceAndAreAnsweredInOrder) {
    const auto slow = "delay " + std::to_string(pb::LIST_GRABBER_PLUGINS) + " 400";
    // Gives the index of the answer in order of arrival, or -1 while it has not come, which is why
    // the wait below tests for 0 or more.
    auto position_of = [](const std::vector<Control_message_safe>& items, int id) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto reader = items[i]->read();
            if (reader->has_response() && reader->response().responseto() == id) return static_cast<int>(i);
        }
        return -1;
    };
    {
        Fake_system system;
        Client_layer client(with_url(system.control_url()));
        ASSERT_TRUE(client.wait_for_state(connected));
        // Sending must not wait for the exchange under way: the three sends
        // take less than half of one exchange, which stays inside the
        // client's 1 s timeout of its type.
        system.command("delay " + std::to_string(pb::LIST_GRABBER_PLUGINS) + " 600");
        const auto start = std::chrono::steady_clock::now();
        client.send_request(pb::LIST_GRABBER_PLUGINS, 1001);
        client.send_request(pb::GET_RUNNING_STATE, 1002);
        client.send_request(pb::LIST_GRABBER_PLUGINS, 1003);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms);
        // 1003 went in last, so its answer is the one to wait for before the positions are
        // compared.
        ASSERT_TRUE(test::eventually([&] { return position_of(client.output().items(), 1003) >= 0; }));
        const auto items = client.output().items();
        EXPECT_LT(position_of(items, 1001), position_of(items, 1002));
        EXPECT_LT(position_of(items, 1002), position_of(items, 1003));
    }
    // Going while an exchange is under way and more wait: the exchange
    // ends, the waiting ones are dropped.
    Fake_system system;
    // Held by pointer so that the destructor can be run, and timed, in the middle of the test.
    auto client = std::make_unique<Client_layer>(with_url(system.control_url()));
    ASSERT_TRUE(client->wait_for_state(connected));
    system.command(slow);
    for (int id = 1101; id < 1106; ++id) client->send_request(pb::LIST_GRABBER_PLUGINS, id);
    const auto start = std::chrono::steady_clock::now();
    // Destroying the client stops its layer. With five requests handed in, the limit lies far
    // below five timeouts of 1 s in a row.
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST(ClientLayer, AgainstTheServerLayerAnswersOfItsTypesGoUp) {
    test::Server_layer server({}, test::short_request_timeouts());
    Client_layer client(with_url(server.control_url()));
    ASSERT_TRUE(client.wait_for_state(connected));
    // The layer node's delivery of the same answer may come after the ping
    // client's.
    EXPECT_TRUE(test::eventually([&] { return !client.answers_of_type(pb::PING).empty(); }));

    // Exchanges go one at a time: the answer to 601 is the sentinel that
    // the answer to 600 came back, and was not sent up.
    client.send_request(pb::START_PIPELINE, 600);
    client.send_request(pb::GET_OUTPUT_CATALOG, 601);
    ASSERT_TRUE(test::eventually([&] { return !client.answers_of_type(pb::GET_OUTPUT_CATALOG).empty(); }));
    // The Id shows that this is the answer to the request above and not to some other catalogue
    // request.
    EXPECT_EQ(client.answers_of_type(pb::GET_OUTPUT_CATALOG)[0]->read()->response().responseto(), 601);
    EXPECT_TRUE(client.answers_of_type(pb::START_PIPELINE).empty());

    // Started once the client is connected, so that just the resets from here on are counted.
    test::Log_capture capture;
    client.layer().reset();
    ASSERT_TRUE(client.wait_for_state(disconnected));
    // Reset released the transport: the next tick is CONNECTING for good.
    ASSERT_TRUE(client.wait_for_state(connecting));
    client.stop();
    // Stopping reports DISCONNECTED once more, after the CONNECTING that followed the reset.
    EXPECT_EQ(client.connection_states().back(), disconnected);
    std::size_t resets = 0;
    // Each comparison adds 0 or 1. The total is two: one for the explicit reset() and one for the
    // stop().
    for (const auto& text : capture.texts()) resets += text == "Ping_client_node: Layer_event::Reset => DISCONNECTED";
    EXPECT_EQ(resets, 2u);
}

TEST(ClientLayer, SetUrlWhileConnectedWaitsForTheNextResume) {
    test::Server_layer server;
    Fake_system other;
    Client_layer client(with_url(server.control_url()));
    ASSERT_TRUE(client.wait_for_state(connected));
    // The new URL is only noted while the client is connected; request 800 shows that the old
    // transport stays in use.
    client.layer().set_url(other.control_url());
    client.send_request(pb::GET_RUNNING_STATE, 800);
    ASSERT_TRUE(test::eventually([&] {
        for (const auto& answer : client.answers_of_type(pb::GET_RUNNING_STATE))
            if (answer->read()->response().responseto() == 800) return true;
        return false;
    })) << "still answered by the first system";
    auto by_id = [](int id) { return [id](const Seen_request& r) { return r.id == id; }; };
    // A correct run waits out the 200 ms and finds nothing. The short limit keeps the test from
    // spending the default 10 s on that.
    EXPECT_TRUE(other.wait_requests(1, by_id(800), 200ms).empty());

    // Raises the layer event by hand. Resume makes the client take up the noted URL, so 801 has to
    // reach the other system.
    client.layer().layer_events()(sys::pimpl::Layer_event::Resume);
    client.send_request(pb::GET_RUNNING_STATE, 801);
    EXPECT_EQ(other.wait_requests(1, by_id(801)).size(), 1u);
}

} // namespace
} // namespace tavin::lyr::msg::system_v2

namespace tavin::lyr::msg::system_v2 {
namespace {

// Client and server layers on a serial line that a Python relay joins and
// writes frames of its own into.
TEST(ClientLayer, SerialLinkPairsAnswersWithTheirRequests) {
    test::Temp_dir dir;
    const std::string client_link = (dir / "ttyClient").string();
    // The constructor waits for "ready", so the relay is set up before the server and the client
    // open their ends of the line. Being declared earlier, it also outlives both.
    test::Scripted_peer relay("serial_relay.py", {client_link, (dir / "ttyServer").string()});
    test::Server_layer server({"--v2-com-service", (dir / "ttyServer").string()}, test::short_request_timeouts());
    test::Log_capture capture;
    Client_layer client(with_url("com://" + client_link));
    const auto& nodes = client.layer().client_nodes();
    EXPECT_EQ(nodes.network_client->transport(), Network_client_node::Transport::serial);
    // A serial URL gives no address for events, unlike a TCP one, where it is the next port.
    EXPECT_EQ(nodes.events_client->server()->endpoint(), "");
    ASSERT_TRUE(client.wait_for_state(connected));

    // Matches by Id and not just by type, because on a serial line the client also polls the
    // running state itself and collects further answers of this type.
    auto answered = [&](int id) {
        for (const auto& answer : client.answers_of_type(pb::GET_RUNNING_STATE))
            if (answer->read()->response().responseto() == id) return true;
        return false;
    };
    // A frame answering another request comes ahead of the real answer.
    relay.command("stale 949");
    client.send_request(pb::GET_RUNNING_STATE, 950);
    ASSERT_TRUE(test::eventually([&] { return answered(950); }));
    // The log line proves that the frame for 949 was read and dropped. Without it, the check that
    // 949 was not answered would also pass if the frame had never arrived.
    ASSERT_TRUE(test::eventually([&] {
        return test::logged(capture, log::Severity::Debug, "Network_client_node: dropped a serial answer to 949");
    }));
    EXPECT_FALSE(answered(949));

    // Sends a frame that no request asked for. On a serial line events share the link with
    // answers, so its event still has to reach the control pipe.
    relay.command("unsolicited");
    ASSERT_TRUE(test::eventually([&] {
        for (const auto& message : client.output().items())
            for (const auto& event : message->read()->events())
                if (event.type() == pb::events::SHUTTING_DOWN) return true;
        return false;
    }));
    // The events client has no address to open: it stays quiet.
    for (const auto& record : capture.records()) EXPECT_NE(record.severity, log::Severity::Warning) << record.text;
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
