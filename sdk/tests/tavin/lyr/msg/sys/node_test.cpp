/*
 * Checks message passing between nodes on a shared bus: delivery by message type, delivery to a
 * single node Id, and the bridge that joins a bus of bare control messages to one of wrapped
 * messages. The collecting nodes attach in their constructor, put what arrives into an inbox and
 * detach in their destructor. A service answers by writing the response into the very message it
 * received and calling reply, which routes by the message's broadcast flag and node_id. Deliveries
 * are asynchronous, so the tests wait on an inbox before judging it, and watch for a span of time
 * where nothing may arrive.
 */
#include "tavin/lyr/msg/sys/node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "support/collector.h"
#include "support/eventually.h"
#include "support/nothing_within.h"
#include "support/thread_waits.h"
#include "tavin/core/exception.h"
#include "tavin/lyr/msg/sys/message.h"
#include "tavin/lyr/msg/sys/pimpl/bus_bridge.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/lyr/msg/sys/upstream_printer.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin::lyr::msg::sys {
namespace {

namespace pb = tavin::pb::controlmessages::v1;
using namespace std::chrono_literals;

// The result has neither request, response nor events, which is the state that leaves an extracted
// type as it was.
Control_message_safe make_control_message() {
    return std::make_shared<Control_message_holder>(std::make_shared<pb::MessageBase>());
}

// An answer repeats the Id in its responseto field, so a test that matches the two passes its own,
// as the bridge test does with 7.
Control_message_safe make_request(pb::MessageType type, int id = 1) {
    auto message = make_control_message();
    auto writer = message->write();
    writer->mutable_request()->set_id(id);
    writer->mutable_request()->set_type(type);
    return message;
}

using tavin::test::Collector;

// A service that answers every request of its types with a response.
class Answering_node : public Node<Answering_node, System_bus> {
public:
    Answering_node(std::string id, std::shared_ptr<System_bus> bus, std::vector<pb::MessageType> types) {
        attach(std::move(id), std::move(bus), types);
    }
    // Detaching has to happen here, while inbox still exists: a delivery may be running on another
    // thread, and detach returns once that one is over.
    ~Answering_node() { detach(); }

    // A broadcast answer coming back is only recorded, so that answers do
    // not circle; an addressed request is always answered.
    void receive(const Message_ptr& message) {
        bool answered_before = false;
        {
            // The block ends the writer before the message is handed on, so write access is not
            // held while the inbox's reader or another node looks at it.
            auto writer = message->message->write();
            // Must be read before mutable_response(), which creates the response and would make
            // has_response() true for a fresh request as well.
            answered_before = writer->has_response();
            auto* response = writer->mutable_response();
            response->set_responseto(writer->request().id());
            response->set_type(writer->request().type());
        }
        inbox.put(message);
        // For a broadcast request the first pass finds no response and replies; the reply comes
        // back under the same type, is found answered and ends there, which makes two inbox
        // entries. An addressed request skips that test, because two services share one message
        // and the second may find the first one's response already in it.
        if (!message->broadcast || !answered_before) reply(message);
    }

    Collector<Message_ptr> inbox;
};

// A node that records what it receives and answers nothing.
class Listening_node : public Node<Listening_node, System_bus> {
public:
    // An empty type list is allowed: such a node gets nothing by type and is reached through its
    // Id alone.
    Listening_node(std::string id, std::shared_ptr<System_bus> bus, std::vector<pb::MessageType> types) {
        attach(std::move(id), std::move(bus), types);
    }
    ~Listening_node() { detach(); }
    void receive(const Message_ptr& message) { inbox.put(message); }
    using Node::detach;

    Collector<Message_ptr> inbox;
};

// The request's type wins over the response's: the answered request holds SET_PIPELINE and
// GET_PIPELINE and yields SET_PIPELINE, yet is still flagged as a response. With neither part
// present the type stays at PING, the value a new Message starts with.
TEST(SystemMessageTypeExtractor, TakesRequestThenResponseTypeAndSetsFlags) {
    struct Case {
        const char* name;
        bool request;
        bool response;
        int events;
        pb::MessageType expected;
        bool is_response;
        bool has_events;
    };
    const Case cases[] = {
        {"request", true, false, 0, pb::SET_PIPELINE, false, false},
        {"answered request", true, true, 0, pb::SET_PIPELINE, true, false},
        {"response only", false, true, 0, pb::GET_PIPELINE, true, false},
        {"events only keep the type", false, false, 3, pb::PING, false, true},
        {"nothing keeps the type", false, false, 0, pb::PING, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto control = make_control_message();
        {
            auto writer = control->write();
            if (c.request) {
                writer->mutable_request()->set_id(1);
                writer->mutable_request()->set_type(pb::SET_PIPELINE);
            }
            if (c.response) writer->mutable_response()->set_type(pb::GET_PIPELINE);
            for (int i = 0; i < c.events; ++i) writer->add_events();
        }
        auto message = std::make_shared<Message>(control);
        // Calling the extractor as a function object both returns the type and stores it in the
        // message along with the flags, so the result and the fields are checked separately.
        EXPECT_EQ(Message_type_extractor{}(message), c.expected);
        EXPECT_EQ(message->type, c.expected);
        EXPECT_EQ(message->is_response, c.is_response);
        EXPECT_EQ(message->has_events, c.has_events);
    }
}

// After the first extraction the response and events are removed, so the second one finds nothing
// to go by. Flags and type then stay as they were, which means a reused message keeps its old
// marks unless someone resets them.
TEST(SystemMessageTypeExtractor, NeverClearsFlags) {
    auto control = make_control_message();
    control->write()->mutable_response()->set_type(pb::GET_PIPELINE);
    control->write()->add_events();
    auto message = std::make_shared<Message>(control);
    Message_type_extractor::extract(*message);
    control->write()->clear_response();
    control->write()->clear_events();
    Message_type_extractor::extract(*message);
    EXPECT_TRUE(message->is_response);
    EXPECT_TRUE(message->has_events);
    EXPECT_EQ(message->type, pb::GET_PIPELINE);
}

TEST(SystemNode, RequestReachesEverySubscriberAndEveryAnswerTravelsBack) {
    auto bus = std::make_shared<System_bus>();
    Answering_node first("FIRST", bus, {pb::GET_PIPELINE});
    Answering_node second("SECOND", bus, {pb::GET_PIPELINE, pb::SET_PIPELINE});
    Listening_node requester("REQUESTER", bus, {});
    EXPECT_EQ(bus->node_id_provider().key_of(first.node_id()), "FIRST");
    EXPECT_EQ(bus->node_id_provider().key_of(requester.node_id()), "REQUESTER");

    auto request = std::make_shared<Message>(make_request(pb::GET_PIPELINE));
    // These two fields are the return address: with broadcast off, each service's reply goes to
    // node_id instead of to the subscribers of the type.
    request->broadcast = false;
    request->node_id = requester.node_id();
    Message_type_extractor::extract(*request);
    // The result counts the nodes the message was sent to, here both subscribers of GET_PIPELINE;
    // the requester has no types and is not among them.
    EXPECT_EQ(bus->send(request, requester.node_id()), 2u);

    EXPECT_EQ(first.inbox.wait_for(1).size(), 1u);
    EXPECT_EQ(second.inbox.wait_for(1).size(), 1u);
    const auto answers = requester.inbox.wait_for(2);
    // Both services wrote into one shared message, so the two entries show that each reply was
    // delivered, not that there are two different responses.
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers) EXPECT_TRUE(answer->message->read()->has_response());
}

TEST(SystemNode, BroadcastAnswerIsDispatchedUnderTheRequestType) {
    auto bus = std::make_shared<System_bus>();
    Answering_node service("SERVICE", bus, {pb::GET_PIPELINE});
    Listening_node requester("REQUESTER", bus, {pb::GET_PIPELINE});

    auto request = std::make_shared<Message>(make_request(pb::GET_PIPELINE));
    // The message keeps its default of broadcast, so although the request goes to one node by Id,
    // the answer is spread by type.
    ASSERT_TRUE(requester.send_to(service.node_id(), request));
    // The answer still carries its request, so it goes to every node of
    // GET_PIPELINE: the requester and the service itself.
    const auto answers = requester.inbox.wait_for(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->type, pb::GET_PIPELINE);
    EXPECT_TRUE(answers[0]->is_response);
    // The first entry is the request, the second the service's own answer, which it records
    // without replying again.
    EXPECT_EQ(service.inbox.wait_for(2).size(), 2u);
}

// The message is empty, so extraction during reply has nothing to read and the initial PING
// decides who gets it. The sender's empty type list keeps it out of that delivery.
TEST(SystemNode, BroadcastReplyWithoutRequestOrResponseKeepsThePreviousType) {
    auto bus = std::make_shared<System_bus>();
    Listening_node listener("PINGS", bus, {pb::PING});
    Listening_node sender("SENDER", bus, {});
    auto message = std::make_shared<Message>(make_control_message());
    sender.reply(message);
    const auto seen = listener.inbox.wait_for(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->type, pb::PING);
}

TEST(SystemNode, AddressedAnswerGoesToItsNodeOnly) {
    auto bus = std::make_shared<System_bus>();
    Answering_node service("SERVICE", bus, {pb::GET_RUNNING_STATE});
    Listening_node requester("REQUESTER", bus, {});
    // Subscribed to the very type of the answer, so it would receive a copy if the reply were
    // routed by type.
    Listening_node bystander("BYSTANDER", bus, {pb::GET_RUNNING_STATE});

    auto request = std::make_shared<Message>(make_request(pb::GET_RUNNING_STATE));
    request->broadcast = false;
    request->node_id = requester.node_id();
    ASSERT_TRUE(requester.send_to(service.node_id(), request));

    const auto answers = requester.inbox.wait_for(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0]->message->read()->has_response());
    // The answer has already reached the requester by now, so a wrongly spread copy would be due
    // within this span too.
    EXPECT_TRUE(test::nothing_within([&] { return !bystander.inbox.items().empty(); }));
}

TEST(SystemNode, RegistrationErrorsAndUnknownTargets) {
    // The exception leaves the constructor, so the destructor and its detach do not run for this
    // object.
    EXPECT_THROW(Listening_node("NO_BUS", nullptr, {}), Invalid_pointer);

    auto bus = std::make_shared<System_bus>();
    Listening_node node("NODE", bus, {});
    // An Id that belongs to no node gives false, not an exception.
    EXPECT_FALSE(node.send_to(12345, std::make_shared<Message>(make_request(pb::PING))));
    node.reply(nullptr);  // does nothing

    // An addressed answer to a node that has gone is dropped silently: it
    // reaches no node of its type, nor the sender, and the bus goes on.
    Listening_node pings("PINGS", bus, {pb::PING});
    auto gone = std::make_unique<Listening_node>("GONE", bus, std::vector<pb::MessageType>{});
    auto message = std::make_shared<Message>(make_request(pb::PING));
    message->broadcast = false;
    // The Id has to be taken before the reset below destroys the node it belongs to.
    message->node_id = gone->node_id();
    gone.reset();
    node.reply(message);
    EXPECT_TRUE(test::nothing_within([&] { return !pings.inbox.items().empty(); }));
    EXPECT_TRUE(node.inbox.items().empty());
    // Addressed to the sending node itself, this message proves that the bus still delivers after
    // the dropped one.
    auto later = std::make_shared<Message>(make_request(pb::PING));
    later->broadcast = false;
    later->node_id = node.node_id();
    node.reply(later);
    EXPECT_EQ(node.inbox.wait_for(1).size(), 1u);
}

// The first delivery is held inside the handler while another thread destroys the node. Two
// promises fix the order: entered tells that the handler is running, release lets it go on.
TEST(SystemNode, DetachWaitsForTheDeliveryInsideTheHandlerAndStopsLaterOnes) {
    auto bus = std::make_shared<System_bus>();
    std::promise<void> entered;
    std::promise<void> release;
    auto release_future = release.get_future().share();
    std::atomic<int> calls{0};

    class Blocking_node : public Node<Blocking_node, System_bus> {
    public:
        Blocking_node(std::shared_ptr<System_bus> bus, std::function<void()> body) : body_(std::move(body)) {
            attach("BLOCKING", std::move(bus), {pb::PING});
        }
        // body_ is destroyed after this body has run, so a handler that detach waits for can still
        // use it.
        ~Blocking_node() { detach(); }
        void receive(const Message_ptr&) { body_(); }

    private:
        std::function<void()> body_;
    };

    auto node = std::make_unique<Blocking_node>(bus, [&] {
        // Just the first call signals and blocks. A second set_value on the same promise would
        // throw, and a later call needs no more than to be counted.
        if (calls.fetch_add(1) == 0) {
            entered.set_value();
            release_future.wait();
        }
    });
    auto message = std::make_shared<Message>(make_request(pb::PING));
    ASSERT_EQ(bus->send(message), 1u);
    // Without this wait the destroyer could detach before the handler was entered, and there would
    // be no delivery to wait for.
    entered.get_future().wait();

    std::atomic<bool> destroyed{false};
    std::promise<pid_t> destroying;
    std::thread destroyer([&] {
        // The kernel's thread Id is published before the reset, so the test can observe this
        // thread asleep instead of guessing with a delay.
        destroying.set_value(test::this_thread_id());
        node.reset();
        destroyed = true;
    });
    // It waits, for the delivery under way.
    EXPECT_TRUE(test::waits_on_futex(destroying.get_future().get()));
    EXPECT_FALSE(destroyed.load());
    // Must precede the join: the destroyer cannot finish until the handler returns, and the
    // handler waits for this.
    release.set_value();
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
    // The bus still lists the node, but nothing reaches the old handler:
    // once only the test holds the message, every delivery of it is over.
    bus->send(message);
    EXPECT_TRUE(test::eventually([&] { return message.use_count() == 1; }));
    EXPECT_EQ(calls.load(), 1);
}

// A request processor on a router bus: sends bare control messages and
// collects what comes back.
class Processor_node : public Node<Processor_node, Router_bus> {
public:
    explicit Processor_node(std::shared_ptr<Router_bus> bus) { attach("PROCESSOR", std::move(bus), {}); }
    ~Processor_node() { detach(); }
    void receive(const Control_message_safe& message) { inbox.put(message); }

    Collector<Control_message_safe> inbox;
};

// The request goes from the router bus through the bridge's router node to its bus node and on to
// the service; the reply is addressed to that bus node and takes the same way back to the
// processor.
TEST(SystemBusBridge, CarriesARequestToTheServiceAndItsAnswerBack) {
    auto system_bus = std::make_shared<System_bus>();
    auto router_bus = std::make_shared<Router_bus>();
    Processor_node processor(router_bus);
    Answering_node service("SERVICE", system_bus, {pb::GET_PIPELINE});
    // The processor's Id tells the bridge where answers go on the router bus. The name prefix is
    // put before the names of both bridge nodes.
    auto bridge = pimpl::bridge_buses("name-", processor.node_id(), router_bus, system_bus);
    EXPECT_EQ(bridge.router_node->id(), "name-router_");
    EXPECT_EQ(bridge.bus_node->id(), "name-bus_");
    EXPECT_EQ(system_bus->node_id_provider().key_of(bridge.bus_node->node_id()), "name-bus_");

    auto request = make_request(pb::GET_PIPELINE, 7);
    router_bus->send(request, processor.node_id());

    const auto answers = processor.inbox.wait_for(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], request);  // the same holder, now with the response
    EXPECT_EQ(answers[0]->read()->response().responseto(), 7);
    // The service saw an addressed message to the bus bridge.
    const auto seen = service.inbox.wait_for(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0]->broadcast);
    EXPECT_EQ(seen[0]->node_id, bridge.bus_node->node_id());

    EXPECT_THROW(pimpl::bridge_buses("x", 0, nullptr, system_bus), Invalid_pointer);
}

// The JSON must fit on one line: whatever follows the first newline has to be exactly the count,
// so a line break within the JSON would fail the comparison.
TEST(SystemUpstreamPrinter, PrintsTheJsonLineThenTheEventCount) {
    auto message = make_control_message();
    for (int i = 0; i < 3; ++i) message->write()->add_events()->set_type(pb::events::NEW_PIPELINE_STATE);
    std::ostringstream out;
    print_upstream(out, message);
    const std::string text = out.str();
    const auto first_end = text.find('\n');
    // Has to stop the test here, since npos + 1 wraps to 0 and the last check would then compare
    // the whole text.
    ASSERT_NE(first_end, std::string::npos);
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.substr(first_end + 1), "3\n");
}

} // namespace
} // namespace tavin::lyr::msg::sys
