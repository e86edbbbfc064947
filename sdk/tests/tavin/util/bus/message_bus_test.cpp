/*
 * Checks how the message bus registers receiver nodes, subscribes them to types, and delivers by
 * type, to one node or from a keyed sender. A node is registered first, and the id from its handle
 * is then used to subscribe it. The synchronous scheduler runs receivers inside the send call, so
 * the tests can read the recorded calls straight afterwards without waiting.
 */
#include "tavin/util/bus/message_bus.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/key_node_id_provider.h"
#include "tavin/util/bus/simple_node_id_provider.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"

namespace {

using namespace tavin::util::bus;

enum class Kind : std::int32_t { a, b, c };

struct Message {
    Kind type;
    int value;
};
using Message_ptr = std::shared_ptr<const Message>;

// Tells the bus which type's receivers a message goes to. It dereferences the pointer, so a null
// message must not reach it.
struct Kind_extractor {
    Kind operator()(const Message_ptr& m) const { return m->type; }
};

// Remembers every keyed delivery it is told about.
struct Counting_statistics {
    static constexpr bool computes_statistics = true;
    void count(Node_id sender, Node_id receiver, const Message_ptr& m) { paths.emplace_back(sender, receiver, m->value); }
    std::vector<std::tuple<Node_id, Node_id, int>> paths;
};

using Bus = Message_bus<Message_ptr, Kind, Kind_extractor, Simple_node_id_provider, Counting_statistics,
                        Synchronous_message_scheduler>;

Message_ptr make(Kind type, int value = 0) { return std::make_shared<const Message>(Message{type, value}); }

struct Recorder {
    std::vector<std::string> calls;
    // The receiver keeps a pointer to this Recorder, which must therefore stay in place while a
    // node can still call it. The label is copied. With "n" and a message of value 5 it records
    // "n5".
    auto as(std::string who) {
        return [this, who](const Message_ptr& m) { calls.push_back(who + std::to_string(m->value)); };
    }
};

TEST(MessageBus, GivesNodeIdsInRegistrationOrder) {
    Bus bus;
    Recorder r;
    auto first = bus.add_receiver_node(r.as("x"), 0);
    auto second = bus.add_receiver_node(r.as("y"), 1);
    auto third = bus.add_receiver_node(r.as("z"), 0);
    EXPECT_EQ(first.node_id(), 0u);
    EXPECT_EQ(second.node_id(), 1u);
    EXPECT_EQ(third.node_id(), 2u);
}

TEST(MessageBus, KeyedIdsAndNodeIdsShareOneCounter) {
    Message_bus<Message_ptr, Kind, Kind_extractor, Key_node_id_provider<std::string>, Dummy_statistics_computer,
                Synchronous_message_scheduler>
        bus;
    Recorder r;
    auto first = bus.add_receiver_node(r.as("x"), 0);
    // The first node took 0, so the new key takes 1 and the next node gets 2. Asking for the same
    // key again returns 1 and uses up no number.
    EXPECT_EQ(bus.node_id_provider().id_of("sender"), 1u);
    auto second = bus.add_receiver_node(r.as("y"), 0);
    EXPECT_EQ(first.node_id(), 0u);
    EXPECT_EQ(second.node_id(), 2u);
    EXPECT_EQ(bus.node_id_provider().id_of("sender"), 1u);
}

TEST(MessageBus, DeliversByTypeAllTypesReceiversFirstAndExactlyOnce) {
    Bus bus;
    Recorder r;
    auto typed = bus.add_receiver_node(r.as("typed"), 0);
    auto all = bus.add_receiver_node(r.as("all"), 0);
    // Naming a type twice still gives one delivery. The same holds for the node below, which
    // subscribes to one type, then to all, then to another.
    bus.add_receiver(typed.node_id(), {Kind::a, Kind::a});
    bus.add_receiver(all.node_id(), {Kind::a});
    bus.add_receiver_for_all_types(all.node_id());
    bus.add_receiver(all.node_id(), {Kind::b});  // changes nothing

    // The all-types node runs first although the typed one was registered earlier. The second
    // message reaches only the all-types node, hence a count of 1.
    EXPECT_EQ(bus.send(make(Kind::a, 1)), 2u);
    EXPECT_EQ(bus.send(make(Kind::b, 2)), 1u);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"all1", "typed1", "all2"}));
}

TEST(MessageBus, CountsAllTypesReceiversForATypeNobodySubscribed) {
    Bus bus;
    Recorder r;
    auto first = bus.add_receiver_node(r.as("1:"), 0);
    auto second = bus.add_receiver_node(r.as("2:"), 0);
    // Without subscribers a send is no error and returns 0. Later the same type counts 2, though
    // no node ever named it.
    EXPECT_EQ(bus.send(make(Kind::c)), 0u);
    bus.add_receiver_for_all_types(first.node_id());
    bus.add_receiver_for_all_types(second.node_id());
    EXPECT_EQ(bus.send(make(Kind::c)), 2u);
}

TEST(MessageBus, UnknownNodeIdsAreRefused) {
    Bus bus;
    Recorder r;
    auto node = bus.add_receiver_node(r.as("n"), 0);
    try {
        bus.add_receiver(node.node_id(), {Kind::a, Kind::b});
        // Only id 0 has been given out, so 7 is unknown. Subscribing an unknown node throws, while
        // sending to one merely returns false.
        bus.add_receiver(7, {Kind::c});
        FAIL() << "no exception";
    } catch (const Invalid_receiver_node_id& e) {
        EXPECT_STREQ(e.what(), "tavin::util::bus: The node ID \"7\"is not associated with a receiver node.");
    }
    EXPECT_THROW(bus.add_receiver_for_all_types(42), Invalid_receiver_node_id);
    EXPECT_FALSE(bus.send_to_node(42, make(Kind::a)));
    // Addressing a node directly bypasses its subscriptions: this one subscribed to a and b but
    // still receives c.
    EXPECT_TRUE(bus.send_to_node(node.node_id(), make(Kind::c, 5)));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"n5"}));
}

TEST(MessageBus, DestroyedHandleLeavesTheNodeCountedButSilent) {
    Bus bus;
    Recorder r;
    Node_id id;
    {
        auto node = bus.add_receiver_node(r.as("n"), 0);
        id = node.node_id();
        bus.add_receiver(id, {Kind::a});
    }
    // The handle ended with the block. Its subscription remains, so the send counts one receiver,
    // but the callback no longer runs.
    EXPECT_EQ(bus.send(make(Kind::a)), 1u);
    EXPECT_TRUE(r.calls.empty());

    auto moved_over = bus.add_receiver_node(r.as("old"), 0);
    bus.add_receiver(moved_over.node_id(), {Kind::b});
    // Assigning over a handle silences the node it held before. The new node has its own id and no
    // subscriptions, so the single delivery counted below belongs to the old node and nothing is
    // recorded.
    moved_over = bus.add_receiver_node(r.as("new"), 0);
    EXPECT_EQ(bus.send(make(Kind::b, 1)), 1u);
    EXPECT_TRUE(r.calls.empty());
}

TEST(MessageBus, ThrowingReceiverDoesNotStopTheOthersAndReceiversMayUseTheBus) {
    Bus bus;
    Recorder r;
    auto thrower = bus.add_receiver_node([](const Message_ptr&) { throw std::runtime_error("fails"); }, 0);
    // Keeps the late node's handle beyond the callback. Were it destroyed there, the node would be
    // silent anyway and the test could not show that the running send leaves it out.
    std::vector<Receiver_node_handle> late;
    auto reentrant = bus.add_receiver_node(
        [&](const Message_ptr& m) {
            if (m->value != 1) return;
            late.push_back(bus.add_receiver_node(r.as("late"), 0));
            bus.add_receiver(late.back().node_id(), {Kind::a});
            // This nested send finishes before the outer one goes on, so the listener records "l2"
            // before "l1". The reentrant node is not subscribed to b and is not called again.
            bus.send(make(Kind::b, 2));
        },
        0);
    auto listener = bus.add_receiver_node(r.as("l"), 0);
    bus.add_receiver(thrower.node_id(), {Kind::a});
    bus.add_receiver(reentrant.node_id(), {Kind::a});
    bus.add_receiver(listener.node_id(), {Kind::a, Kind::b});
    // The throwing receiver counts as one of the three, and its exception does not reach the
    // sender.
    EXPECT_EQ(bus.send(make(Kind::a, 1)), 3u);  // the late node is not part of this send
    EXPECT_EQ(r.calls, (std::vector<std::string>{"l2", "l1"}));
}

TEST(MessageBus, KeyedDeliveryIsCountedThenScheduled) {
    Bus bus;
    Recorder r;
    auto node = bus.add_receiver_node(r.as("n"), 1);
    // The sender id 9 needs no registration, unlike the receiver. The refused delivery to 99 below
    // is neither run nor counted, which leaves a single path in the statistics.
    EXPECT_TRUE(bus.send_keyed(9, node.node_id(), make(Kind::a, 3)));
    EXPECT_FALSE(bus.send_keyed(9, 99, make(Kind::a, 4)));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"n3"}));
    ASSERT_EQ(bus.statistics_computer().paths.size(), 1u);
    EXPECT_EQ(bus.statistics_computer().paths[0], std::make_tuple(9u, node.node_id(), 3));
}

} // namespace
