/*
 * Follows messages from producers' signals through an input pipe onto the front bus. The pipe
 * connects itself to each source signal, and whatever a source emits goes out on the bus together
 * with the pipe's name. A receiver for all types, set up by the fixture, stands at the far end and
 * collects it. Destroying the pipe cuts the sources off.
 */
#include "tavin/sch/bus/front/scheduler_input_pipe_node.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavin/cmp/empty_message.h"

namespace {

using tavin::sch::Scheduler_pipe;
using tavin::sch::bus::front::Front_bus;
using tavin::sch::bus::front::Message;
using tavin::sch::bus::front::Scheduler_input_pipe_node;

class SchedulerInputPipeNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine's front node: one receiver for all types.
        front_node = bus->add_receiver_node([this](const Message& m) { received.push_back(m); }, 0);
        // The pipe is given only the bus and a name, not a receiver's id, so the receiver has to
        // be signed up for the messages by type.
        bus->add_receiver_for_all_types(front_node.node_id());
    }

    // Declared before the handle, so the bus is destroyed after it.
    std::shared_ptr<Front_bus> bus = std::make_shared<Front_bus>();
    tavin::util::bus::Receiver_node_handle front_node;
    std::vector<Message> received;
};

TEST_F(SchedulerInputPipeNodeTest, FeedsEverySourceIntoTheFrontBus) {
    auto node = std::make_shared<Scheduler_input_pipe_node>(bus, "in");
    EXPECT_EQ(node->name(), "in");
    EXPECT_EQ(node->type(), Scheduler_pipe::Input);
    EXPECT_NE(node->sender_id(), front_node.node_id()) << "ids come from one counter";

    Scheduler_pipe::Source_signal first;
    Scheduler_pipe::Source_signal second;
    EXPECT_TRUE(node->connect_source(first));
    // A second source adds to the first and does not replace it: both messages arrive, in the
    // order of emission.
    EXPECT_TRUE(node->connect_source(second));
    const auto a = std::make_shared<tavin::cmp::Empty_message>();
    const auto b = std::make_shared<tavin::cmp::Empty_message>();
    first(a);
    second(b);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, a);
    EXPECT_EQ(received[0].pipe_name, "in");
    EXPECT_EQ(received[1].message, b);

    // Destroying the pipe disconnects the producers.
    node.reset();
    // The pipe's slot is gone from the signal itself, so a producer that outlives the pipe can go
    // on emitting without effect.
    EXPECT_TRUE(first.empty());
    first(a);
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(SchedulerInputPipeNodeTest, HasNoOutputSide) {
    Scheduler_input_pipe_node node(bus, "in");
    bool called = false;
    const auto connection = node.connect_receiver([&](const auto&) { called = true; });
    EXPECT_FALSE(connection.connected());
    // Publishing on an input pipe does nothing: neither the refused consumer nor the bus gets
    // anything, even with a null value.
    node.publish(nullptr);
    EXPECT_FALSE(called);
    EXPECT_TRUE(received.empty());
    EXPECT_THROW(Scheduler_input_pipe_node(nullptr, "x"), tavin::Invalid_pointer);
}

} // namespace
