// The server layer from the outside: Python peers (Debian's python3-zmq and
// python3-protobuf on the modules generated from the schema) talk to its
// REP socket and listen on its events socket, on free loopback ports.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "server_layer_fixture.h"
#include "support/subscription.h"
#include "support/temp_dir.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/msg/system_v2/server_node_set.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/DataContent.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/pb/controlmessages/v1/RPC.pb.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

namespace pb = tavin::pb::controlmessages::v1;
using namespace std::chrono_literals;
using test::parse_peer_line;
using test::Peer_line;
using test::Server_layer;
using test::start_server_peer;

// Keeps the default table but cuts other_seconds to 0.3 s, so that request types without a limit
// of their own come back quickly when no node answers them.
sys::Request_timeouts short_timeouts() {
    auto timeouts = sys::Request_timeouts::defaults();
    timeouts.other_seconds = 0.3;
    return timeouts;
}

// The peer takes its frames as command-line arguments, which cannot hold zero bytes, so each byte
// travels as two hex digits. Byte 0x3a gives c >> 4 = 3 and c & 15 = 10, hence "3a".
std::string hex_of(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The loop variable must be unsigned: where plain char is signed, a byte such as 0xfa would be
    // negative and index before the start of digits.
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Parses the peer's output line by line and keeps its order, so a test can match line i to the
// i-th frame it sent.
std::vector<Peer_line> lines_of(test::Child_process& peer) {
    std::vector<Peer_line> lines;
    for (const auto& line : peer.read_all(20s)) lines.push_back(parse_peer_line(line));
    return lines;
}

// A PING answered the way a client expects: its own request and a bare
// response to it, nothing else.
void expect_ping_answer(const Peer_line& line, int id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(line.at("kind"), "answer");
    EXPECT_EQ(line.at("valid"), "1");
    EXPECT_EQ(line.at("request_id"), std::to_string(id));
    // 58 is the schema's number for PING. The peer prints numbers as text, so every comparison
    // here is between strings.
    EXPECT_EQ(line.at("request_type"), "58");
    // The response fields are read only once a response is known to be there. ASSERT leaves this
    // helper alone, so the calling test goes on with its next check.
    ASSERT_TRUE(line.count("response_to"));
    EXPECT_EQ(line.at("response_to"), std::to_string(id));
    EXPECT_EQ(line.at("response_type"), "58");
    EXPECT_EQ(line.at("errors"), "0");
    EXPECT_EQ(line.at("events"), "0");
}

// Starts a new peer with a new connection and sends a single PING. A REP socket must send a reply
// before it can receive again, so an answer here shows that whatever came before did not leave the
// socket stuck halfway.
void expect_fresh_ping_answered(const Server_layer& server, int id) {
    auto peer = start_server_peer("ping", server.control_url(), {"5000", std::to_string(id)});
    const auto lines = lines_of(*peer);
    ASSERT_EQ(lines.size(), 1u);
    expect_ping_answer(lines[0], id);
}

TEST(ServerRoad, PingComesBackHoldingItsRequestAndAnEmptyResponse) {
    Server_layer server;
    // Two PINGs from one peer, told apart by their ids 7 and 8. The second can be answered only if
    // the socket went back to receiving after the first.
    auto peer = start_server_peer("ping", server.control_url(), {"5000", "7", "8"});
    const auto lines = lines_of(*peer);
    ASSERT_EQ(lines.size(), 2u);
    expect_ping_answer(lines[0], 7);
    expect_ping_answer(lines[1], 8);
    EXPECT_EQ(peer->wait(), 0);
}

TEST(ServerRoad, UnhandledRequestsComeBackUnchangedAfterTheirTimeout) {
    Server_layer server({}, short_timeouts());
    pb::MessageBase events_only;
    events_only.add_events()->set_type(pb::events::SHUTTING_DOWN);
    // The clock starts before the peer does, so the measured time includes the peer's own
    // start-up. That makes a lower bound the only sound check on it.
    const auto start = std::chrono::steady_clock::now();
    // The peer sends three frames in this order: two requests given as hex, and for the word
    // "events" a message that holds an event and no request.
    auto peer = start_server_peer("raw", server.control_url(),
                                  {"5000", hex_of([] {
                                       pb::MessageBase m;
                                       m.mutable_request()->set_id(3);
                                       m.mutable_request()->set_type(pb::LIST_GRABBER_PLUGINS);
                                       return m.SerializeAsString();
                                   }()),
                                   hex_of([] {
                                       pb::MessageBase m;
                                       m.mutable_request()->set_id(4);
                                       m.mutable_request()->set_type(pb::CREATE_DIRECTORY);
                                       return m.SerializeAsString();
                                   }()),
                                   "events"});
    const auto lines = lines_of(*peer);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(lines.size(), 3u);
    // 52 is LIST_GRABBER_PLUGINS and 67 is CREATE_DIRECTORY, in the order in which their frames
    // were sent.
    const char* types[] = {"52", "67"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].at("kind"), "answer");
        EXPECT_EQ(lines[i].at("request_type"), types[i]);
        // The request comes back with no response in it; that absence is how a client tells a
        // timed-out request from an answered one.
        EXPECT_EQ(lines[i].count("response_to"), 0u);
    }
    EXPECT_EQ(lines[2].at("kind"), "answer");
    EXPECT_EQ(lines[2].at("events"), "1");
    EXPECT_EQ(lines[2].at("event_type"), "51");
    // A message without a request takes the same road: it waits for its timeout and comes back
    // with its event and nothing added.
    EXPECT_EQ(lines[2].count("request_id"), 0u);
    EXPECT_EQ(lines[2].count("response_to"), 0u);
    EXPECT_GE(elapsed, 900ms);  // three timeouts of 0.3 s
    expect_fresh_ping_answered(server, 9);
}

TEST(ServerRoad, ServerProcessorUsesTheDefaultTimeoutTable) {
    Server_layer server;
    // The table is read from the processor inside the running layer rather than from a fresh
    // defaults(), so the test also covers what the server hands to its processor.
    const auto& timeouts = server.layer()->server_nodes().network_processor->timeouts();
    // Comparing doubles exactly is fine here, because whole numbers of this size have an exact
    // representation.
    EXPECT_EQ(timeouts.seconds_for_type(pb::PING), 5.0);
    EXPECT_EQ(timeouts.seconds_for_type(pb::LIST_PIPELINE_COMPONENTS), 10.0);
    EXPECT_EQ(timeouts.seconds_for_type(pb::GET_SYSTEM_CATALOG), 10.0);
    EXPECT_EQ(timeouts.seconds_for_type(pb::LOAD_COMPONENTS), 200.0);
}

// Each scenario, then a fresh PING is answered.
TEST(ServerRoad, BadInputAndLostPeersLeaveTheServerAnswering) {
    // One server lives through all the scenarios, so damage done by one would show in the PING
    // after it. The short timeout keeps the wait for the abandoned request at about 0.3 s.
    Server_layer server({}, short_timeouts());
    {
        SCOPED_TRACE("garbage and an unknown type number");
        pb::MessageBase unknown;
        unknown.mutable_request()->set_id(5);
        unknown.mutable_request()->set_type(pb::PING);
        std::string bytes = unknown.SerializeAsString();
        // The Type field's value 58 becomes 250, which the schema does not know.
        const auto at = bytes.find(std::string("\x10\x3a", 2));
        // Without this stop a failed search would pass npos to replace, which throws
        // std::out_of_range and hides the real reason.
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 2, std::string("\x10\xfa\x01", 3));
        auto peer = start_server_peer("raw", server.control_url(), {"5000", "ffffffff0a", hex_of(bytes)});
        const auto lines = lines_of(*peer);
        // Two frames went in and two replies must come out. The REP socket owes its peer a reply
        // for each frame it received, even one whose content is rejected.
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& line : lines) {
            EXPECT_EQ(line.at("kind"), "answer");
            EXPECT_EQ(line.at("size"), "0");  // an empty message: no response
        }
    }
    expect_fresh_ping_answered(server, 10);
    {
        SCOPED_TRACE("oversized frame");
        // 256 MiB is 2^28 = 268435456 bytes, so this frame is one byte longer. Unlike the garbage
        // above it gets no reply at all, which the peer reports as "none".
        auto peer = start_server_peer("raw", server.control_url(), {"3000", "big:268435457"});
        // Building and sending 256 MiB takes the peer a while on a busy machine.
        const auto line = peer->read_line(60s);
        ASSERT_TRUE(line);
        EXPECT_EQ(parse_peer_line(*line).at("kind"), "none");
    }
    expect_fresh_ping_answered(server, 11);
    {
        SCOPED_TRACE("a peer that leaves while its request is pending");
        auto peer = start_server_peer("abandon", server.control_url(), {"52"});
        // read_line gives an optional; an empty one compares unequal to the text, so silence fails
        // this check without being dereferenced.
        EXPECT_EQ(peer->read_line(), "abandoned");
        // Waiting for the exit makes sure that the peer is gone before the next PING is sent.
        EXPECT_EQ(peer->wait(), 0);
    }
    expect_fresh_ping_answered(server, 12);
    {
        SCOPED_TRACE("twenty peers at once");
        auto peer = start_server_peer("crowd", server.control_url(), {"20", "20000"});
        const auto lines = peer->read_all(40s);
        ASSERT_EQ(lines.size(), 20u);
        for (const auto& text : lines) {
            // A line of the crowd carries a word and the request id ahead of its fields, while
            // parse_peer_line is given the kind first. Both words are therefore cut off and
            // replaced by "answer": with a word of 6 letters and id 12, the cut is at 6 + 1 + 2 =
            // 9, the blank before the first field.
            std::istringstream words(text);
            std::string kind, id;
            words >> kind >> id;
            const auto line = parse_peer_line("answer" + text.substr(kind.size() + 1 + id.size()));
            // The expected id is taken from the line itself, since twenty peers at once may finish
            // in any order.
            expect_ping_answer(line, std::stoi(id));
        }
    }
    expect_fresh_ping_answered(server, 13);
}

// A subscription reaches the server some time after the subscriber's
// handshake, and what is published before is lost: the subscriber counts
// as subscribed once a logged probe has reached it.
std::unique_ptr<test::Child_process> subscribe(const Server_layer& server, const std::vector<std::string>& arguments) {
    // The caller owns the returned peer and must keep it for as long as it wants to read messages.
    // The checks in here do not end the test, so the peer is returned even when no probe arrived.
    auto sub = start_server_peer("sub", server.events_url(), arguments);
    EXPECT_EQ(sub->read_line(), "ready");
    // The probe is an Error record because it has to pass the strictest threshold used in these
    // tests, "--v2-log-events Error". Callers pick their messages by text or type, so a probe
    // among them does no harm.
    EXPECT_TRUE(test::await_subscription(
        *sub, [] { log::Entry(log::Severity::Error).write(Text("road-probe")); }, "road-probe"))
        << "no probe reached the subscriber";
    return sub;
}

// Picks the messages whose text starts with the prefix, in their order of arrival. rfind with
// position 0 can match only at the very start, and messages without a text are passed over:
// "road-log-3" finds "road-log-3_1" and "road-log-3_end" but not "road-probe".
std::vector<Peer_line> with_text(const std::vector<Peer_line>& messages, const std::string& prefix) {
    std::vector<Peer_line> found;
    for (const auto& message : messages)
        if (message.count("text") && message.at("text").rfind(prefix, 0) == 0) found.push_back(message);
    return found;
}

TEST(ServerRoad, SubscribersGetLogMessagesFromTheThreshold) {
    // Without the option the records from Info upwards are published and Debug is not; with the
    // option set to Error only severity 3 remains.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> severities;  // of the published records, in order
    } cases[] = {
        {{}, {"1", "2", "3"}},
        {{"--v2-log-events", "Error"}, {"3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.severities.size());
        Server_layer server(c.arguments);
        auto sub = subscribe(server, {"10", "100"});
        // The number of expected records makes the tag differ between the cases, "road-log-3" and
        // "road-log-1", so records of one server cannot be taken for those of the other.
        const std::string tag = "road-log-" + std::to_string(c.severities.size());
        for (const auto severity : {log::Severity::Debug, log::Severity::Info, log::Severity::Warning,
                                    log::Severity::Error})
            log::Entry(severity).write(Text(tag + "_" + std::to_string(static_cast<int>(severity))));
        // The marker is an Error so that it passes both thresholds, and it is written last. Once
        // it has arrived, a record still missing was held back and is not merely late.
        log::Entry(log::Severity::Error).write(Text(tag + "_end"));
        std::vector<Peer_line> messages;
        // The 10 s limit holds for each line, not for the whole loop; a silence of that length
        // ends the test at the ASSERT.
        while (with_text(messages, tag + "_end").empty()) {
            const auto line = sub->read_line(10s);
            ASSERT_TRUE(line);
            messages.push_back(parse_peer_line(*line));
        }
        // The marker starts with the tag as well, so it is among the records. It is the last of
        // them because reading stopped on its arrival, which is why pop_back removes the right
        // one.
        auto records = with_text(messages, tag);
        records.pop_back();  // the end marker
        // Must stop the test on a mismatch, because the loop below indexes severities with the
        // positions of records.
        ASSERT_EQ(records.size(), c.severities.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].at("event_type"), "53");
            EXPECT_EQ(records[i].at("severity"), c.severities[i]);
            EXPECT_EQ(records[i].count("request_id"), 0u);
            EXPECT_EQ(records[i].count("response_to"), 0u);
        }
    }
}

TEST(ServerRoad, SubscribersSeeMultiplicityOnlyWhenItIsNotOne) {
    Server_layer server;
    auto sub = subscribe(server, {"10", "100"});
    const std::string tag = "road-multiplicity-";
    // This entry needs a name because its multiplicity has to be set before write() sends it off.
    log::Entry seven(log::Severity::Warning);
    seven.multiplicity = 7;
    seven.write(Text(tag + "7"));
    log::Entry(log::Severity::Warning).write(Text(tag + "1"));
    std::vector<Peer_line> messages;
    // The record written second is awaited, so the first has arrived too when the loop ends. The
    // prefix ending in "1" does not match the text ending in "7".
    while (with_text(messages, tag + "1").empty()) {
        const auto line = sub->read_line(10s);
        ASSERT_TRUE(line);
        messages.push_back(parse_peer_line(*line));
    }
    const auto records = with_text(messages, tag);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("multiplicity"), "7");
    // A multiplicity of 1 is left out of the message altogether; a subscriber has to read a
    // missing field as one occurrence.
    EXPECT_EQ(records[1].count("multiplicity"), 0u);
}

TEST(ServerRoad, DiscoverSystemsIsEchoedToSubscribersAndAnsweredEmpty) {
    Server_layer server;
    // The subscriber has to be in place before the request is sent, since an echo published
    // earlier would be lost to it.
    auto sub = subscribe(server, {"10", "100"});
    // The arguments after the first are the request's type and id: 79 and 21 are the values that
    // both the answer and the echo must carry.
    auto req = start_server_peer("type", server.control_url(), {"5000", "79", "21"});
    const auto answers = lines_of(*req);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].at("request_type"), "79");
    EXPECT_EQ(answers[0].at("response_to"), "21");
    EXPECT_EQ(answers[0].at("response_type"), "79");
    EXPECT_EQ(answers[0].at("errors"), "0");
    std::vector<Peer_line> messages;
    // Log events carry no request, so the first message with a request type is the echo. It is
    // stored before the test for leaving the loop, which makes it the last element afterwards.
    while (true) {
        const auto line = sub->read_line(10s);
        ASSERT_TRUE(line);
        messages.push_back(parse_peer_line(*line));
        if (messages.back().count("request_type")) break;
    }
    const auto& echo = messages.back();
    EXPECT_EQ(echo.at("request_type"), "79");
    EXPECT_EQ(echo.at("request_id"), "21");
    // Subscribers get the request as it was sent, without the response that the asking peer
    // receives.
    EXPECT_EQ(echo.count("response_to"), 0u);
}

TEST(ServerRoad, SetPipelineReachesTheEngineAndItsStateIsPublished) {
    Server_layer server;
    auto sub = subscribe(server, {"10", "100"});
    // The request carries the pipeline that make_pipeline builds for System_v2. It is sent as raw
    // bytes, so the C++ schema code builds it and the Python peer only passes it on.
    pb::MessageBase request;
    request.mutable_request()->set_id(31);
    request.mutable_request()->set_type(pb::SET_PIPELINE);
    *request.mutable_request()->MutableExtension(pb::SetPipelineRequestMessage::SetPipelineRequest)->mutable_pipeline() =
        *tavin::msg::controlmessages::v1::make_pipeline(System_kind::System_v2);
    auto req = start_server_peer("raw", server.control_url(), {"10000", hex_of(request.SerializeAsString())});
    const auto answers = lines_of(*req);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].at("response_to"), "31");
    // 51 is the message type SET_PIPELINE. Event types are numbered apart from message types: as
    // an event, 51 is SHUTTING_DOWN.
    EXPECT_EQ(answers[0].at("response_type"), "51");
    bool state_seen = false;
    while (!state_seen) {
        const auto line = sub->read_line(10s);
        ASSERT_TRUE(line);
        const auto message = parse_peer_line(*line);
        // The count comes first because a message without events has no event_type to read. Other
        // events, log records among them, are skipped until the state event, 50, arrives.
        state_seen = message.count("event_type") && message.at("event_type") == "50";
    }
}

TEST(ServerRoad, WrittenDataContentIsAnsweredAndPublished) {
    // Declared before the server so that it is destroyed after it; the directory must outlast the
    // layer that writes there.
    test::Temp_dir dir;
    // Neither "not" nor "yet" exists when the server starts. The file check at the end passes only
    // if both levels were created on the way.
    const auto content = dir / "not" / "yet";
    Server_layer server({"--v2-data-content", content.string()});
    auto sub = subscribe(server, {"10", "100"});
    pb::MessageBase request;
    request.mutable_request()->set_id(41);
    request.mutable_request()->set_type(pb::SET_DATA_CONTENT);
    auto* written = request.mutable_request()
                        ->MutableExtension(pb::SetDataContentRequestMessage::SetDataContentRequest)
                        ->add_datacontent();
    written->set_type(pb::PROJECTION_SETUP);
    written->set_data("{}\n");
    auto req = start_server_peer("raw", server.control_url(), {"10000", hex_of(request.SerializeAsString())});
    const auto answers = lines_of(*req);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].at("response_to"), "41");
    EXPECT_EQ(answers[0].at("response_type"), "84");
    EXPECT_EQ(answers[0].at("errors"), "0");
    // Stays empty until an event of type 57 brings its list of content types, which makes it both
    // the result and the loop's condition.
    std::string types;
    while (types.empty()) {
        const auto line = sub->read_line(10s);
        ASSERT_TRUE(line);
        const auto message = parse_peer_line(*line);
        if (message.count("event_type") && message.at("event_type") == "57") types = message.at("content_types");
    }
    // One item was written, so the list holds one number: 2, the content type of PROJECTION_SETUP.
    EXPECT_EQ(types, "2");
    EXPECT_TRUE(std::filesystem::is_regular_file(content / "projection_setup.json"));
}

TEST(ServerRoad, EasyRequestsAndRemoteCallsAreAnsweredOnce) {
    Server_layer server;
    // The recipient matters only for remote calls. An empty optional leaves the field unset, which
    // the schema can tell apart from a recipient that is an empty string.
    auto frame = [](int id, pb::MessageType type, std::optional<std::string> recipient) {
        pb::MessageBase m;
        m.mutable_request()->set_id(id);
        m.mutable_request()->set_type(type);
        if (type == pb::REMOTE_PROCEDURE_CALL) {
            auto* rpc = m.mutable_request()->MutableExtension(pb::RPCRequestMessage::RPCRequest);
            rpc->add_requests()->set_method("get_capabilities");
            if (recipient) rpc->set_recipient(*recipient);
        }
        return hex_of(m.SerializeAsString());
    };
    // The ids run from 1 to 5 in sending order, so the answer at index i must name request i + 1.
    // The three remote calls differ only in their recipient: none, a qualified name and a bare
    // one.
    auto peer = start_server_peer("raw", server.control_url(),
                                  {"10000", frame(1, pb::GET_SYSTEM_GUID, {}), frame(2, pb::GET_SERVICES, {}),
                                   frame(3, pb::REMOTE_PROCEDURE_CALL, {}),
                                   frame(4, pb::REMOTE_PROCEDURE_CALL, "tavin::xtn::nobody"),
                                   frame(5, pb::REMOTE_PROCEDURE_CALL, "nobody")});
    const auto lines = lines_of(*peer);
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Stops at the first line that is no answer, as the fields read below would be missing
        // from it.
        ASSERT_EQ(lines[i].at("kind"), "answer");
        EXPECT_EQ(lines[i].at("response_to"), std::to_string(i + 1));
    }
    EXPECT_EQ(lines[0].at("guid"), server.layer()->system_guid());
    EXPECT_EQ(lines[1].at("services"), "ssh://*:22");
    // This count belongs to the message around the response. It stays 0 for the call without a
    // recipient and for the one to "tavin::xtn::nobody".
    EXPECT_EQ(lines[2].at("errors"), "0");
    EXPECT_EQ(lines[3].at("errors"), "0");
    expect_fresh_ping_answered(server, 6);
}

// The run's start and end as subscribers see them; other events (log
// records) are skipped.
std::vector<std::string> discovery_events_until_stopped(test::Child_process& sub) {
    std::vector<std::string> types;
    // Ends on 61, the end of a run, or after 10 s of silence. In the second case the types seen so
    // far are returned, so the caller's comparison shows which event was missing.
    while (true) {
        const auto line = sub.read_line(10s);
        if (!line) break;
        const auto message = parse_peer_line(*line);
        if (!message.count("event_type")) continue;
        const auto& type = message.at("event_type");
        if (type != "60" && type != "61") continue;
        types.push_back(type);
        if (type == "61") break;
    }
    return types;
}

TEST(ServerRoad, DiscoverDevicesIsAnsweredAtOnceAndEachRunIsPublished) {
    Server_layer server;
    auto sub = subscribe(server, {"20", "1000"});
    // Nothing to discover here, so nothing is cached: each request runs.
    for (const int id : {41, 42}) {
        SCOPED_TRACE(id);
        auto req = start_server_peer("type", server.control_url(), {"5000", "54", std::to_string(id)});
        const auto answers = lines_of(*req);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].at("response_to"), std::to_string(id));
        EXPECT_EQ(answers[0].at("response_type"), "54");
        EXPECT_EQ(answers[0].at("errors"), "0");
        // Reading up to the end event also clears the way for the next round, which would
        // otherwise find this run's 60 and 61 first.
        EXPECT_EQ(discovery_events_until_stopped(*sub), (std::vector<std::string>{"60", "61"}));
    }
}

TEST(ServerRoad, AnsweredLoadComponentsRunsOneFreshDiscovery) {
    Server_layer server;
    auto sub = subscribe(server, {"20", "1000"});
    pb::MessageBase request;  // no paths: every plug-in goes
    request.mutable_request()->set_id(43);
    request.mutable_request()->set_type(pb::LOAD_COMPONENTS);
    // The call is made for its effect alone: asking for the mutable extension marks it as present,
    // although no field of it is set.
    request.mutable_request()->MutableExtension(pb::LoadComponentsRequestMessage::LoadComponentsRequest);
    auto req = start_server_peer("raw", server.control_url(), {"10000", hex_of(request.SerializeAsString())});
    const auto answers = lines_of(*req);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].at("response_to"), "43");
    EXPECT_EQ(answers[0].at("errors"), "0");
    EXPECT_EQ(discovery_events_until_stopped(*sub), (std::vector<std::string>{"60", "61"}));
    // No second run follows.
    while (const auto line = sub->read_line(1s)) {
        // The loop ends at the first full second without a message. Until then any event may pass
        // except another 60, which would be the start of a second run.
        const auto message = parse_peer_line(*line);
        EXPECT_FALSE(message.count("event_type") && message.at("event_type") == "60");
    }
}

TEST(ServerRoad, ShuttingDownIsPublishedOnStopAndAgainOnDestruction) {
    Server_layer server;
    auto sub = subscribe(server, {"3", "100"});
    // Three steps publish one event each: this stop, the stop that destroy() makes first, and the
    // destruction of the layer. A repeated stop is thus expected to publish again.
    server.layer()->stop();
    server.destroy();
    int shutting_down = 0;
    for (const auto& text : sub->read_all(12s)) {
        const auto message = parse_peer_line(text);
        // Log records may arrive among the events, so only messages of event type 51,
        // SHUTTING_DOWN, are counted.
        if (!message.count("event_type") || message.at("event_type") != "51") continue;
        ++shutting_down;
        EXPECT_EQ(message.at("events"), "1");
        EXPECT_EQ(message.at("payload"), "1");  // the Type alone
        EXPECT_EQ(message.count("request_id"), 0u);
    }
    EXPECT_EQ(shutting_down, 3);  // stop, the fixture's stop, destruction
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
