#include "tavin/cmp/other_component.h"

#include <gtest/gtest.h>

#include "probe_component_fixture.h"
#include "support/log_capture.h"
#include "tavin/cmp/compound_message.h"
#include "tavin/cmp/empty_message.h"

namespace tavin::cmp {
namespace {

using test::Output_recorder;
using test::Probe_component;

// A started probe whose outputs are recorded.
struct Started_probe {
    explicit Started_probe(Processing_mode mode = Processing_mode::Concurrent) : component(mode) {
        recorder.connect(component);
        EXPECT_TRUE(component.initialize(Initialization_context()));
        EXPECT_TRUE(component.start());
    }
    Probe_component component;
    Output_recorder recorder;
};

// Renews the message's timestamp until it is later than the other's.
void make_later(Message& message, const Message& other) {
    while (*message.synchronization_timestamp() <= *other.synchronization_timestamp())
        message.renew_synchronization_timestamp();
}

TEST(OtherComponent, SendOutputMessageStampsAndRefusesSharedOrSentMessages) {
    Started_probe probe;
    auto message = std::make_shared<Empty_message>();
    const auto old_time = message->synchronization_timestamp();
    tavin::test::Log_capture capture;

    EXPECT_TRUE(probe.component.send_output_message(message, "out2"));
    auto outputs = probe.recorder.outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].message, message);
    EXPECT_EQ(message->source_instance_id(), "p1");
    EXPECT_NE(message->synchronization_timestamp(), old_time);  // renewed

    // Sent before (its source is set): refused.
    EXPECT_FALSE(probe.component.send_output_message(message, "out2"));

    // A second holder: refused.
    auto shared = std::make_shared<Empty_message>();
    const std::shared_ptr<const Message> other_holder = shared;
    EXPECT_FALSE(probe.component.send_output_message(shared, "out2"));
    EXPECT_TRUE(shared->source_instance_id().empty());

    // A pipe that does not carry the type, or no such pipe: refused.
    EXPECT_FALSE(probe.component.send_output_message(std::make_shared<Compound_message>(), "out2"));
    EXPECT_FALSE(probe.component.send_output_message(std::make_shared<Empty_message>(), "nope"));

    EXPECT_EQ(probe.recorder.outputs().size(), 1u);
    bool logged = false;
    for (const auto& record : capture.records())
        logged |= record.severity == log::Severity::Debug &&
                  record.text == "Probe 'p1': Output message not sent on pipe 'out2': the message was sent before.";
    EXPECT_TRUE(logged);
}

TEST(OtherComponent, DerivedOutputSharesTheInputTimestampUnlessOlder) {
    Started_probe probe;
    const auto older = std::make_shared<Empty_message>();
    const auto later_input = std::make_shared<Empty_message>();
    make_later(*later_input, *older);
    const Message_ptr input = later_input;
    // Made before the input: refused.
    EXPECT_FALSE(probe.component.send_derived_output_message("in", input, older, "out1"));
    EXPECT_TRUE(probe.recorder.outputs().empty());

    auto output = std::make_shared<Compound_message>();
    EXPECT_TRUE(probe.component.send_derived_output_message("in", input, output, "out1"));
    const auto outputs = probe.recorder.outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].message->synchronization_timestamp(), input->synchronization_timestamp());
    EXPECT_EQ(outputs[0].message->source_instance_id(), "p1");

    // An input the input pipe does not accept, and a component that takes no
    // input, send nothing.
    const Message_ptr compound_input = std::make_shared<Compound_message>();
    EXPECT_FALSE(probe.component.send_derived_output_message("in", compound_input,
                                                             std::make_shared<Empty_message>(), "out1"));
    Started_probe autonomous(Processing_mode::None);
    EXPECT_FALSE(autonomous.component.send_derived_output_message("in", input, std::make_shared<Empty_message>(),
                                                                  "out1"));
    EXPECT_EQ(probe.recorder.outputs().size() + autonomous.recorder.outputs().size(), 1u);
}

TEST(OtherComponent, ForwardSendsUnchangedButNeverItsOwnMessages) {
    Started_probe probe;
    Started_probe upstream;
    set_instance_id(upstream.component.get_property_access(), "up");
    ASSERT_TRUE(upstream.component.stop());
    ASSERT_TRUE(upstream.component.initialize(Initialization_context()));
    ASSERT_TRUE(upstream.component.start());

    // A message sent by "up" and a compound holding it under the same
    // timestamp object.
    auto part = std::make_shared<Empty_message>();
    ASSERT_TRUE(upstream.component.send_output_message(part, "out2"));
    auto compound = std::make_shared<Compound_message>();
    compound->copy_synchronization_timestamp(*part);
    compound->add("up", part);
    const Message_ptr input = compound;

    EXPECT_TRUE(probe.component.forward_output_message("any_in", input, part, "out1"));
    auto outputs = probe.recorder.outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].message, part);
    EXPECT_EQ(outputs[0].message->source_instance_id(), "up");  // unchanged
    EXPECT_EQ(outputs[0].sender, "p1");

    // Its own message would loop: not sent.
    auto own = std::make_shared<Empty_message>();
    ASSERT_TRUE(probe.component.send_output_message(own, "out2"));
    const Message_ptr own_input = own;
    EXPECT_FALSE(probe.component.forward_output_message("in", own_input, own, "out1"));

    // A timestamp value other than the input's, or a null message: not sent.
    const auto late_message = std::make_shared<Empty_message>();
    make_later(*late_message, *part);
    const Message_ptr late = late_message;
    EXPECT_FALSE(probe.component.forward_output_message("any_in", input, late, "out1"));
    EXPECT_FALSE(probe.component.forward_output_message("any_in", input, nullptr, "out1"));
    EXPECT_EQ(probe.recorder.outputs().size(), 2u);  // the forward and the own send
}

} // namespace
} // namespace tavin::cmp
