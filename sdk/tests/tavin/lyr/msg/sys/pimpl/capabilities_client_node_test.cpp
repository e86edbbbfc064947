/*
 * Drives the node that asks an application for its capabilities through a queue of request types,
 * without threads or real time. A sink on the same bus receives each request at once, the tests
 * call on_timer with a clock they move themselves, and answers are handed to receive directly. The
 * node begins after a PING answer, then keeps one request open at a time until its answer or a
 * timeout. Messages passed to on_output can add further requests to the queue.
 */
#include "tavin/lyr/msg/sys/pimpl/capabilities_client_node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "support/collector.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin::lyr::msg::sys::pimpl {
namespace {

namespace pb = tavin::pb::controlmessages::v1;
namespace bpt = boost::posix_time;
using namespace std::chrono_literals;
using Queue = Capabilities_client_node::Type_queue;
using Types = Capabilities_client_node::Types;
using State = Capabilities_client_node::Request_state;
using Running = pb::events::NewPipelineStateEventMessage;

// The order counts, as requests leave from the front: the first test sees LIST_PIPELINE_COMPONENTS
// with Id 1, GET_RUNNING_STATE with Id 2 and GET_PIPELINE with Id 3.
const Queue v2_initial{pb::LIST_PIPELINE_COMPONENTS, pb::GET_RUNNING_STATE,  pb::GET_PIPELINE,
                       pb::GET_DATA_CONTENT,         pb::GET_SYSTEM_CATALOG, pb::DISCOVER_DEVICES};
const Types v2_types{pb::LIST_PIPELINE_COMPONENTS, pb::LIST_DIRECTORY_CONTENTS, pb::LIST_GRABBER_PLUGINS, pb::PING,
                     pb::DISCOVER_DEVICES,         pb::DISCOVER_SYSTEMS,        pb::GET_RUNNING_STATE,
                     pb::GET_PIPELINE,             pb::GET_OUTPUT_CATALOG,      pb::GET_DATA_CONTENT,
                     pb::GET_SYSTEM_CATALOG};
// Has neither GET_OUTPUT_CATALOG nor GET_DATA_CONTENT, which is what lets a test see follow-ups of
// those types being left out.
const Types v1_types{pb::LIST_PIPELINE_COMPONENTS, pb::LIST_DIRECTORY_CONTENTS, pb::PING, pb::DISCOVER_DEVICES,
                     pb::DISCOVER_SYSTEMS,         pb::GET_RUNNING_STATE,       pb::GET_PIPELINE};

// Stands in for the network client: keeps what is addressed to it.
class Request_sink : public Node<Request_sink, System_bus> {
public:
    // Immediate: what the node sends has arrived when its send returns.
    explicit Request_sink(std::shared_ptr<System_bus> bus) {
        // With no types, the sink gets just what is addressed to its Id.
        attach("", std::move(bus), {}, util::bus::immediate_kind);
    }
    ~Request_sink() { detach(); }
    void receive(const Message_ptr& message) { sent.put(message); }
    test::Collector<Message_ptr> sent;
};

Control_message_safe make_message() {
    return std::make_shared<Control_message_holder>(std::make_shared<pb::MessageBase>());
}

// A bus message holding an answer of the type, as the network client
// replies it.
Message_ptr answer_of(pb::MessageType type, int to = 1) {
    auto message = make_message();
    {
        // The writer ends with this block, before the extraction below reads the same message.
        auto writer = message->write();
        writer->mutable_request()->set_id(to);
        writer->mutable_request()->set_type(type);
        writer->mutable_response()->set_responseto(to);
        writer->mutable_response()->set_type(type);
    }
    auto result = std::make_shared<Message>(message);
    Message_type_extractor::extract(*result);
    return result;
}

// The node's own request answered in place.
void answer_in_place(const Message_ptr& request, int running_state = -1) {
    {
        auto writer = request->message->write();
        writer->mutable_response()->set_responseto(writer->request().id());
        writer->mutable_response()->set_type(writer->request().type());
        if (running_state >= 0) {
            auto* payload =
                writer->mutable_response()->MutableExtension(pb::GetRunningStateResponseMessage::GetRunningStateResponse);
            payload->set_state(static_cast<pb::GetRunningStateResponseMessage::RunningState>(running_state));
            payload->set_recordingstate(pb::GetRunningStateResponseMessage::RECORDINGSTATE_NO_PIPELINE);
        }
    }
    // Set by hand because no extraction runs on this path; the response alone does not change the
    // flag.
    request->is_response = true;
}

// Each pair is an event type and a pipeline state. The state is used for NEW_PIPELINE_STATE alone,
// so other events may pass 0.
Control_message_safe events_message(const std::vector<std::pair<int, int>>& events) {
    auto message = make_message();
    auto writer = message->write();
    for (const auto& [type, state] : events) {
        auto* event = writer->add_events();
        event->set_type(static_cast<pb::events::EventType>(type));
        if (type == pb::events::NEW_PIPELINE_STATE) {
            event->mutable_newpipelinestateevent()->set_state(static_cast<Running::PipelineState>(state));
            event->mutable_newpipelinestateevent()->set_recordingstate(Running::RECORDINGSTATE_NO_PIPELINE);
        }
    }
    return message;
}

// Members are built in the order of their declaration and destroyed in reverse, so the bus is
// there before the sink and the node, and the node goes first.
struct Client {
    explicit Client(Queue initial = v2_initial, Types types = v2_types)
        : node(std::move(initial), std::move(types)) {
        node.register_on(bus);
        // Gives the node the sink's Id as the target of its requests, which is why the sink sees
        // them without subscribing to a type.
        node.start(sink.node_id(), nullptr);
    }

    // Ticks and returns the request it sent, or null when none came.
    Message_ptr tick() {
        // Comparing counts works because the sink's delivery is immediate: a request sent by
        // on_timer is already stored when it returns. The entry at the old count is then the new
        // one.
        const auto before = sink.sent.items().size();
        node.on_timer(now);
        const auto all = sink.sent.items();
        return all.size() > before ? all[before] : nullptr;
    }

    static std::pair<int, int> type_and_id(const Message_ptr& message) {
        const auto reader = message->message->read();
        return {reader->request().type(), reader->request().id()};
    }

    std::shared_ptr<System_bus> bus = std::make_shared<System_bus>();
    Request_sink sink{bus};
    Capabilities_client_node node;
    // Read from the clock once and afterwards moved only by a test, so a timeout cannot strike
    // because a run is slow.
    bpt::ptime now = bpt::microsec_clock::universal_time();
};

// Ids follow the sending, not the queue: 1 and 2 are answered, 3 times out, 4 repeats the type of
// 3, and 5 is the first one after the reset.
TEST(CapabilitiesClientNode, StartsOnThePingAnswerAndEndsEachWaitOnlyOnItsOwnAnswer) {
    Client client;
    EXPECT_EQ(client.tick(), nullptr) << "not started before the first PING answer";
    client.node.receive(answer_of(pb::PING));
    EXPECT_EQ(client.node.request_state(), State::idle);

    auto first = client.tick();
    ASSERT_TRUE(first);
    EXPECT_EQ(Client::type_and_id(first), std::make_pair(int(pb::LIST_PIPELINE_COMPONENTS), 1));
    EXPECT_EQ(client.tick(), nullptr) << "one at a time";
    // The application's answer of the same type is not ours.
    client.node.receive(answer_of(pb::LIST_PIPELINE_COMPONENTS, 77));
    EXPECT_EQ(client.node.request_state(), State::waiting);
    // Our request returned unanswered does not end the wait either.
    client.node.receive(first);
    EXPECT_EQ(client.node.request_state(), State::waiting);
    answer_in_place(first);
    client.node.receive(first);
    EXPECT_EQ(client.node.request_state(), State::idle);

    // The first running-state answer says RUNNING: the catalogue joins the
    // queue.
    auto second = client.tick();
    ASSERT_TRUE(second);
    EXPECT_EQ(Client::type_and_id(second), std::make_pair(int(pb::GET_RUNNING_STATE), 2));
    answer_in_place(second, pb::GetRunningStateResponseMessage::RUNNINGSTATE_RUNNING);
    client.node.receive(second);
    // Two of the six initial types have been answered and left the queue; the four others remain,
    // and the catalogue is added behind them.
    EXPECT_EQ(client.node.pending(), (Queue{pb::GET_PIPELINE, pb::GET_DATA_CONTENT, pb::GET_SYSTEM_CATALOG,
                                            pb::DISCOVER_DEVICES, pb::GET_OUTPUT_CATALOG}));

    // Unanswered for its timeout (5 s): sent again with a new Id.
    auto third = client.tick();
    ASSERT_TRUE(third);
    // Together the two steps make exactly 5000 ms: at 4900 the request is still awaited, at 5000
    // the wait ends. That tick sends nothing, and the next one repeats GET_PIPELINE at the same
    // clock time.
    client.now += bpt::milliseconds(4900);
    EXPECT_EQ(client.tick(), nullptr);
    client.now += bpt::milliseconds(100);
    EXPECT_EQ(client.tick(), nullptr) << "the timeout only frees the front";
    auto again = client.tick();
    ASSERT_TRUE(again);
    EXPECT_EQ(Client::type_and_id(again), std::make_pair(int(pb::GET_PIPELINE), 4));
    // The late answer to the first try is no longer awaited.
    answer_in_place(third);
    client.node.receive(third);
    EXPECT_EQ(client.node.request_state(), State::waiting);

    // Reset drops the wait and starts over, Ids going on.
    client.node.on_layer_event(Layer_event::Reset);
    EXPECT_EQ(client.node.request_state(), State::not_started);
    EXPECT_EQ(client.node.pending(), v2_initial);
    // After a reset the node needs a new PING answer before a tick sends anything.
    client.node.receive(answer_of(pb::PING));
    auto restarted = client.tick();
    ASSERT_TRUE(restarted);
    EXPECT_EQ(Client::type_and_id(restarted), std::make_pair(int(pb::LIST_PIPELINE_COMPONENTS), 5));
}

// Follow-ups depend on changes of state, not on what is already queued: RUNNING twice in a row
// asks for the catalogue once, but RUNNING, STOPPED, RUNNING asks twice and leaves two equal
// entries. Events within one message are taken in their order.
TEST(CapabilitiesClientNode, QueuesFollowUpsOfWhatPassesUpTheControlPipe) {
    constexpr int running = Running::RUNNINGSTATE_RUNNING;
    constexpr int initialized = Running::RUNNINGSTATE_INITIALIZED;
    constexpr int stopped = Running::RUNNINGSTATE_STOPPED;
    constexpr int state = pb::events::NEW_PIPELINE_STATE;
    constexpr int data = pb::events::DATA_CONTENT_UPDATE;
    struct Case {
        const char* name;
        Types types;
        std::vector<std::vector<std::pair<int, int>>> messages;
        bool load_components_answer;
        Queue expected;
    } cases[] = {
        {"running", v2_types, {{{state, running}}}, false, {pb::GET_OUTPUT_CATALOG}},
        {"running twice", v2_types, {{{state, running}}, {{state, running}}}, false, {pb::GET_OUTPUT_CATALOG}},
        {"running after stopped",
         v2_types,
         {{{state, running}}, {{state, stopped}}, {{state, running}}},
         false,
         {pb::GET_OUTPUT_CATALOG, pb::GET_OUTPUT_CATALOG}},
        {"initialized then running in one message",
         v2_types,
         {{{state, initialized}, {state, running}}},
         false,
         {pb::GET_PIPELINE, pb::GET_OUTPUT_CATALOG}},
        {"data content", v2_types, {{{data, 0}}}, false, {pb::GET_DATA_CONTENT}},
        {"other events", v2_types, {{{pb::events::SHUTTING_DOWN, 0}, {pb::events::LOG_MESSAGE, 0}}}, false, {}},
        {"load components answer", v2_types, {}, true, {pb::LIST_PIPELINE_COMPONENTS}},
        // Types the node never gets answers of are not queued.
        {"first generation", v1_types, {{{state, running}}, {{data, 0}}, {{state, initialized}}}, true,
         {pb::GET_PIPELINE, pb::LIST_PIPELINE_COMPONENTS}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty initial queue makes pending() show the follow-ups alone. No PING answer is
        // given, so queueing does not depend on the node having started.
        Client client({}, c.types);
        for (const auto& events : c.messages) client.node.on_output(events_message(events));
        if (c.load_components_answer) client.node.on_output(answer_of(pb::LOAD_COMPONENTS)->message);
        EXPECT_EQ(client.node.pending(), c.expected);
    }
}

// Each round takes two ticks, one that puts GET_RUNNING_STATE into the empty queue and one that
// sends it. The STOPPED answer brings no follow-up, so the queue is empty again and the second
// round repeats this with Id 2.
TEST(CapabilitiesClientNode, SerialLinkPollsTheRunningStateWhenTheQueueRunsEmpty) {
    Client client(Queue{});
    client.node.set_polls_running_state(true);
    client.node.receive(answer_of(pb::PING));
    for (int id = 1; id <= 2; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(client.tick(), nullptr) << "the empty queue gets one";
        EXPECT_EQ(client.node.pending(), Queue{pb::GET_RUNNING_STATE});
        auto poll = client.tick();
        ASSERT_TRUE(poll);
        EXPECT_EQ(Client::type_and_id(poll), std::make_pair(int(pb::GET_RUNNING_STATE), id));
        answer_in_place(poll, pb::GetRunningStateResponseMessage::RUNNINGSTATE_STOPPED);
        client.node.receive(poll);
    }
}

} // namespace
} // namespace tavin::lyr::msg::sys::pimpl
