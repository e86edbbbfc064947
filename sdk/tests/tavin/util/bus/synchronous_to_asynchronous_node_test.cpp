/*
 * Drives a blocking send over a message bus whose scheduler is synchronous, with a callee that
 * either answers at once or holds requests back. A request holder goes from the node to the
 * callee, which appends to its text and sends the same holder back to the node. The callee and the
 * node need each other's id, so each test that uses both builds the callee first and then sets its
 * caller. The tests cover answers, time-outs, a request without a receiver, and answers that come
 * too late.
 */
#include "tavin/util/bus/synchronous_to_asynchronous_node.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/simple_node_id_provider.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"

namespace {

using namespace tavin::util::bus;

// A request travels in a holder; its answer comes back in the same holder.
struct Holder {
    std::string text;
};
using Message = std::shared_ptr<Holder>;

struct Always_true {
    bool operator()(const Message&) const { return true; }
};
// Matches an answer to its request by the holder's address, so the callee may change the text. An
// address identifies a request only while its holder lives.
struct Holder_identity {
    const void* operator()(const Message& m) const { return m.get(); }
};

using Router_bus =
    Message_bus<Message, bool, Always_true, Simple_node_id_provider, Dummy_statistics_computer, Synchronous_message_scheduler>;
using Node = Synchronous_to_asynchronous_node<Router_bus, Message, Holder_identity>;

const std::string warning_prefix = "tavin::util::bus::Synchronous_to_asynchronous_node::receive: ";

// The callee: answers at once, or keeps the requests for later.
struct Callee {
    // The handler captures this, so the object has to stay where it was built while the bus can
    // call it.
    explicit Callee(Router_bus& bus) : bus(bus) {
        handle = bus.add_receiver_node([this](const Message& m) { on_request(m); }, 0);
    }
    void on_request(const Message& request) {
        kept.push_back(request);
        if (answer_at_once) answer(request);
    }
    void answer(const Message& request) {
        request->text += " answered";
        bus.send_to_node(caller, request);
    }
    Router_bus& bus;
    Receiver_node_handle handle;
    Node_id caller = 0;
    bool answer_at_once = true;
    std::vector<Message> kept;
};

TEST(SynchronousToAsynchronousNode, ReturnsTheAnswerOrTheRequestOnTimeOut) {
    Router_bus bus;
    Callee callee(bus);
    Node node(bus, callee.handle.node_id());
    callee.caller = node.node_id();

    const auto request = std::make_shared<Holder>(Holder{"ping"});
    EXPECT_EQ(node.send(request, 5.0), request);
    EXPECT_EQ(request->text, "ping answered");

    // The return value is the same holder with or without an answer; only the unchanged text shows
    // the time-out.
    callee.answer_at_once = false;
    const auto unanswered = std::make_shared<Holder>(Holder{"slow"});
    EXPECT_EQ(node.send(unanswered, 0.01), unanswered);
    EXPECT_EQ(unanswered->text, "slow");
}

TEST(SynchronousToAsynchronousNode, RequestTheBusDidNotTakeReturnsWithoutWaiting) {
    Router_bus bus;
    Node node(bus, 12345);  // no node has that id
    const auto request = std::make_shared<Holder>(Holder{"lost"});
    const auto start = std::chrono::steady_clock::now();
    // The bound of 60 s lies far below the time-out of 600 s: a send that waited would fail the
    // check, a slow machine does not.
    EXPECT_EQ(node.send(request, 600.0), request);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(SynchronousToAsynchronousNode, LateAnswersNeverFulfilALaterRequest) {
    tavin::test::Log_capture log;
    Router_bus bus;
    Callee callee(bus);
    Node node(bus, callee.handle.node_id());
    callee.caller = node.node_id();
    callee.answer_at_once = false;

    auto first = std::make_shared<Holder>(Holder{"first"});
    std::weak_ptr<Holder> first_alive = first;
    node.send(first, 0.01);
    // Drops the callee's reference and then the test's own, so that only the node can still keep
    // the holder alive.
    callee.kept.clear();
    first.reset();
    // The node keeps the timed-out request, so its address cannot be reused.
    EXPECT_FALSE(first_alive.expired());

    // An answer before the next request fills the stale promise, silently.
    callee.answer(first_alive.lock());
    EXPECT_TRUE(log.texts().empty());

    auto second = std::make_shared<Holder>(Holder{"second"});
    node.send(second, 0.01);
    // Sending the second request made the node let go of the first.
    EXPECT_TRUE(first_alive.expired());
    callee.answer(second);  // fills the pending promise
    callee.answer(second);  // a second answer to the same request
    callee.answer_at_once = true;
    const auto fourth = std::make_shared<Holder>(Holder{"fourth"});
    EXPECT_EQ(node.send(fourth, 5.0), fourth);
    callee.answer(second);  // late: the next request was sent meanwhile

    const auto texts = log.texts();
    // Of the three answers to the second request the first is silent; the repeated one logs
    // texts[0], the one after the fourth request texts[1].
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind(warning_prefix, 0), 0u) << texts[0];
    EXPECT_NE(texts[0], warning_prefix + "return message dropped.");
    EXPECT_EQ(texts[1], warning_prefix + "return message dropped.");
}

} // namespace
