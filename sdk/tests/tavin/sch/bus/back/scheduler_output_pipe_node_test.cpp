/*
 * Sends messages to an output pipe's node on a bus and checks what its consumers get. The node
 * puts each message under the pipe's name into a Scheduler_output and hands that one object to
 * every consumer by shared pointer. Output objects are used again once released, so the tests also
 * check that nothing of an earlier message or pipe is left in them. The bus is synchronous, so
 * consumers have been called by the time a send returns.
 */
#include "tavin/sch/bus/back/scheduler_output_pipe_node.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tavin/cmp/empty_message.h"
#include "tavin/sch/base/dummy_scheduler_output_cache.h"
#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/simple_node_id_provider.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"

namespace {

namespace back = tavin::sch::bus::back;
using tavin::sch::Scheduler_output;
using tavin::sch::Scheduler_pipe;
using tavin::sch::base::Dummy_scheduler_output_cache;
using Back_bus = tavin::util::bus::Message_bus<back::Message, back::Message_type, back::Message_type_extractor,
                                               tavin::util::bus::Simple_node_id_provider,
                                               tavin::util::bus::Dummy_statistics_computer,
                                               tavin::util::bus::Synchronous_message_scheduler>;
using Node = back::Scheduler_output_pipe_node<Dummy_scheduler_output_cache>;
using Output = std::shared_ptr<const Scheduler_output>;

TEST(SchedulerOutputPipeNode, PublishesOneSharedValueToEveryConsumer) {
    Back_bus bus;
    // Held by pointer so that the test can destroy the node while the bus and the connection live
    // on.
    auto node = std::make_unique<Node>("out", std::make_shared<Dummy_scheduler_output_cache>(), bus);
    EXPECT_EQ(node->name(), "out");
    EXPECT_EQ(node->type(), Scheduler_pipe::Output);

    std::vector<Output> first;
    std::vector<Output> second;
    // Connected first on purpose: its exception must not keep the value from the two consumers
    // after it, nor make the send fail.
    node->connect_receiver([](const Output&) { throw std::runtime_error("consumer failed"); });
    const auto connection = node->connect_receiver([&](const Output& o) { first.push_back(o); });
    // The returned connection is dropped, yet the consumer stays connected; letting go of it does
    // not disconnect.
    node->connect_receiver([&](const Output& o) { second.push_back(o); });
    EXPECT_TRUE(connection.connected());

    const auto message = std::make_shared<tavin::cmp::Empty_message>();
    EXPECT_TRUE(bus.send_to_node(node->receiver_id(), back::Message{message, "A"}));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], second[0]) << "one value shared by all consumers";
    const auto& messages = first[0]->get_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.at("out"), message);

    // publish hands a given value to every consumer as it is.
    const Output value = first[0];
    node->publish(value);
    EXPECT_EQ(first.back(), value);
    EXPECT_EQ(second.size(), 2u);

    // Destroying the node leaves the bus and drops the consumers.
    const auto id = node->receiver_id();
    node.reset();
    EXPECT_FALSE(connection.connected());
    bus.send_to_node(id, back::Message{message, "A"});
    // Still the two from before: one from the bus and one from publish.
    EXPECT_EQ(first.size(), 2u);
}

// Outputs are made from the last one released on the thread: a released
// output holds its message no longer, one still held is never handed out
// again, and each pipe's outputs carry that pipe's name.
TEST(SchedulerOutputPipeNode, OutputsMadeAgainHoldOnlyTheirOwnMessage) {
    Back_bus bus;
    // Both nodes share one cache, so an output released by one pipe could turn up again in the
    // other.
    const auto cache = std::make_shared<Dummy_scheduler_output_cache>();
    Node out("out", cache, bus);
    Node other("other", cache, bus);
    std::vector<Output> kept;
    out.connect_receiver([&](const Output& o) { kept.push_back(o); });
    other.connect_receiver([&](const Output& o) { kept.push_back(o); });
    // A failed ASSERT only returns from this lambda, not from the test, and needs it to return
    // void.
    const auto send = [&](const Node& node, const std::shared_ptr<tavin::cmp::Empty_message>& message) {
        ASSERT_TRUE(bus.send_to_node(node.receiver_id(), back::Message{message, "A"}));
    };

    auto first = std::make_shared<tavin::cmp::Empty_message>();
    // Watches the message without keeping it alive. Once first and kept are emptied, only an
    // output put aside for later use could still hold it.
    const std::weak_ptr<tavin::cmp::Empty_message> first_alive = first;
    send(out, first);
    first.reset();
    kept.clear();
    EXPECT_TRUE(first_alive.expired()) << "a released output dropped its message";

    const auto second = std::make_shared<tavin::cmp::Empty_message>();
    const auto third = std::make_shared<tavin::cmp::Empty_message>();
    send(out, second);
    send(out, third);  // the second's output is still held
    const auto fourth = std::make_shared<tavin::cmp::Empty_message>();
    send(other, fourth);
    ASSERT_EQ(kept.size(), 3u);
    // Two outputs held at the same time must be two objects, or the third message would have
    // replaced the second.
    EXPECT_NE(kept[0], kept[1]);
    const std::vector<std::pair<std::string, std::shared_ptr<const tavin::cmp::Message>>> expected = {
        {"out", second}, {"out", third}, {"other", fourth}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& messages = kept[i]->get_messages();
        // Exactly one entry each: an output made again for "other" must not still carry an "out"
        // entry from its earlier use.
        ASSERT_EQ(messages.size(), 1u) << i;
        EXPECT_EQ(messages.at(expected[i].first), expected[i].second) << i;
    }
}

TEST(SchedulerOutputPipeNode, HasNoInputSide) {
    Back_bus bus;
    Node node("out", std::make_shared<Dummy_scheduler_output_cache>(), bus);
    Scheduler_pipe::Source_signal source;
    // An output pipe takes no producers: the call reports false and leaves no slot on the signal,
    // so emitting it would reach nothing.
    EXPECT_FALSE(node.connect_source(source));
    EXPECT_TRUE(source.empty());
    // The cache is required, and a null one is refused when the node is built.
    EXPECT_THROW(Node("x", nullptr, bus), tavin::Invalid_pointer);
}

} // namespace
