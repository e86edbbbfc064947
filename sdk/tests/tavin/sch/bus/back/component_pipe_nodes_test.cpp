/*
 * Sends a message over a synchronous bus through a real component and checks where it comes out.
 * The input node takes it from the bus and passes it to the component's "in" pipe; the component
 * forwards it to "out", and the output node sends it on to each receiver on its list. Both nodes
 * are found on the bus by instance id and pipe id and stay there until they are destroyed. As
 * delivery is synchronous, results can be checked right after the send.
 */
#include "tavin/sch/bus/back/component_input_pipe_node.h"
#include "tavin/sch/bus/back/component_output_pipe_node.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tavin/cmp/component_keyword.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/initialization_context.h"
#include "tavin/cmp/other_component.h"
#include "tavin/sch/base/dummy_scheduler_output_cache.h"
#include "tavin/sch/bus/back/back_bus.h"

namespace tavin::sch::bus::back {
namespace {

using ::testing::ElementsAre;
using Cache = base::Dummy_scheduler_output_cache;
using Bus = Synchronous_back_bus;
using Input_node = Component_input_pipe_node<Bus>;
using Output_node = Component_output_pipe_node<Bus, Cache>;

// Forwards what arrives on "in" to "out" and notes the sender it was given.
class Forwarder : public cmp::Other_component {
public:
    // The same "f" that the nodes are built with, and the sender that the sinks see on what comes
    // out.
    Forwarder() { cmp::set_instance_id(get_property_access(), "f"); }
    const cmp::Component_info& get_component_info() const override {
        // Static because a reference is returned. The pipe names listed here decide which nodes
        // can be built: any other name, or one from the wrong side, is refused.
        static const cmp::Component_info info("tavin::sch::test::Forwarder",
                                              {{"in", cmp::Pipe_info({"any"}, Text("In"), Text("In."))}},
                                              {{"out", cmp::Pipe_info({"any"}, Text("Out"), Text("Out."))}},
                                              cmp::Processing_mode::Sequential, Text("Forwarder"), Text("Test."),
                                              {cmp::get_control_keyword()}, "");
        return info;
    }
    std::vector<std::string> senders;

protected:
    bool do_process_sequentially(const std::string& pipe, const cmp::Message_ptr& message,
                                 const std::string& sender) override {
        senders.push_back(sender);
        // Passes the same message object on, and the result of forwarding becomes the result of
        // processing.
        return forward_output_message(pipe, message, message, "out");
    }
};

// Notes each delivery as "name:sender". The bus calls back through this, so a Sink must stay where
// it was built.
struct Sink {
    std::vector<std::string> received;
    util::bus::Receiver_node_handle handle;
    Sink(Bus& bus, const char* name) {
        // The inner parentheses make a std::string first; name + ":" would try to add two pointers
        // and not compile.
        handle = bus.add_receiver_node([this, name](const Message& m) { received.push_back(name + (":" + m.sender_instance_id)); }, 0);
    }
};

TEST(ComponentPipeNodes, CarryMessagesThroughAComponent) {
    auto bus = std::make_shared<Bus>();
    auto component = std::make_shared<Forwarder>();
    auto input = std::make_unique<Input_node>(component, "f", "in", *bus);
    auto output = std::make_unique<Output_node>(Instance_id_and_pipe_id{"f", "out"}, component, std::make_shared<Cache>(), bus);
    // The provider turns a node id back into its key, which shows that each node is registered
    // under its own instance and pipe.
    EXPECT_EQ(bus->node_id_provider().key_of(input->receiver_id()), (Instance_id_and_pipe_id{"f", "in"}));
    EXPECT_EQ(bus->node_id_provider().key_of(output->sender_id()), (Instance_id_and_pipe_id{"f", "out"}));

    Sink first(*bus, "first");
    Sink second(*bus, "second");
    output->add_receiver(second.handle.node_id());
    output->add_receiver(9999);  // not on the bus: skipped
    output->add_receiver(first.handle.node_id());
    output->add_receiver(second.handle.node_id());  // listed twice: delivered twice

    // The component is initialized and started before the first message is sent to it.
    ASSERT_TRUE(component->initialize(cmp::Initialization_context()));
    ASSERT_TRUE(component->start());
    const Message message{std::make_shared<cmp::Empty_message>(), "source"};
    // One send gives three deliveries: second twice, first once, and the unknown 9999 neither
    // counts nor stops the ones after it. The component sees the sender "source", the sinks see
    // "f".
    EXPECT_TRUE(bus->send_keyed(77, input->receiver_id(), message));
    EXPECT_THAT(component->senders, ElementsAre("source"));
    EXPECT_THAT(second.received, ElementsAre("second:f", "second:f"));
    EXPECT_THAT(first.received, ElementsAre("first:f"));

    // Destroyed nodes leave the bus and the component's output.
    const auto input_id = input->receiver_id();
    input.reset();
    bus->send_keyed(77, input_id, message);
    EXPECT_EQ(component->senders.size(), 1u);
    output.reset();
    // Goes straight to the component, past the bus. With the output node gone, nobody listens on
    // "out"; processing still succeeds and the sinks stay at three deliveries in all.
    EXPECT_TRUE(component->process("in", std::make_shared<cmp::Empty_message>(), "direct"));
    EXPECT_EQ(component->senders.size(), 2u);
    EXPECT_EQ(first.received.size() + second.received.size(), 3u);
    component->stop();
}

TEST(ComponentPipeNodes, RefuseUnknownPipesAndNullPointers) {
    auto bus = std::make_shared<Bus>();
    auto component = std::make_shared<Forwarder>();
    // Both names exist, but on the other side: "out" is no input and "in" is no output.
    EXPECT_THROW(Input_node(component, "f", "out", *bus), std::out_of_range);
    EXPECT_THROW(Output_node({"f", "in"}, component, std::make_shared<Cache>(), bus), std::out_of_range);
    EXPECT_THROW(Input_node(nullptr, "f", "in", *bus), Invalid_pointer);
    EXPECT_THROW(Output_node({"f", "out"}, component, nullptr, bus), Invalid_pointer);
    EXPECT_THROW(Output_node({"f", "out"}, component, std::make_shared<Cache>(), nullptr), Invalid_pointer);

    // One key for two nodes.
    Input_node input(component, "f", "in", *bus);
    // The key is taken for as long as the first node lives. That first node could be built at all
    // shows that the refused constructor with the null component left no key behind.
    EXPECT_THROW(Input_node(component, "f", "in", *bus), First_already_present);
}

} // namespace
} // namespace tavin::sch::bus::back
