/*
 * These tests run a synchronizer, which collects messages with one timestamp into a compound, and
 * a selector, which takes one part back out by its key. Real probe components create the input
 * messages so that they carry proper sources and timestamps. Each component under test is started
 * with a recorder attached, and its results are read from that recorder. Errors in processing are
 * seen in two places: a false return value and an error message on the output pipe.
 */
#include "tavin/cmp/synchronization_component.h"

#include <gtest/gtest.h>

#include "probe_component_fixture.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/error_message.h"
#include "tavin/cmp/selector_component.h"

namespace tavin::cmp {
namespace {

using test::Output_recorder;

// Brings a component to the running state together with a recorder for what it sends. It takes a
// component type with the usual property access, initialize and start calls.
template <typename Component_type>
struct Started {
    // The id and the optional settings go in before initialize and start, so the component starts
    // with its final configuration. The recorder is connected before the start as well, so that no
    // output can be missed.
    explicit Started(const std::string& instance_id, std::function<void(Component_type&)> configure = nullptr) {
        set_instance_id(component.get_property_access(), instance_id);
        if (configure) configure(component);
        recorder.connect(component);
        EXPECT_TRUE(component.initialize(Initialization_context()));
        EXPECT_TRUE(component.start());
    }
    Component_type component;
    Output_recorder recorder;
};

// Messages from sources "a" and "b" derived from one source message: they
// share one timestamp object.
struct Parts {
    Parts() {
        auto made_by_a = std::make_shared<Empty_message>();
        // This message has to be sent first, because the second one is derived from it and takes
        // over its timestamp. Two independent sends would not give the shared timestamp that the
        // synchronizer groups by.
        EXPECT_TRUE(a_source.component.send_output_message(made_by_a, "out2"));
        a = made_by_a;
        auto made_by_b = std::make_shared<Empty_message>();
        EXPECT_TRUE(b_source.component.send_derived_output_message("in", a, made_by_b, "out2"));
        b = made_by_b;
    }
    // Member initializers run before the constructor body, so both sources are already started
    // when the body sends through them.
    Started<test::Probe_component> a_source{"a"};
    Started<test::Probe_component> b_source{"b"};
    Message_ptr a, b;
};

// Returns a reference into the message, so the caller must keep the message alive while using it.
// A message of another class throws, which fails the calling test.
const Process_error_message& as_error(const Message_ptr& message) {
    const auto* error = dynamic_cast<const Process_error_message*>(message.get());
    if (!error) throw std::runtime_error("not a process error");
    return *error;
}

TEST(SynchronizationComponent, SendsTheCompoundStampedWithTheSharedTimestamp) {
    Started<Synchronization_component> sync("sync_1");
    Parts parts;
    // The third argument is the sender's id. It becomes the key of the part inside the compound,
    // as the lookups of "a" and "b" below show.
    EXPECT_TRUE(sync.component.process("input", parts.a, "a"));
    // The first part is accepted and held back: processing reports success although nothing is
    // sent yet.
    EXPECT_TRUE(sync.recorder.outputs().empty());
    EXPECT_TRUE(sync.component.process("input", parts.b, "b"));

    const auto outputs = sync.recorder.outputs();
    ASSERT_EQ(outputs.size(), 1u);
    const auto* compound = dynamic_cast<const Compound_message*>(outputs[0].message.get());
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(compound->messages().size(), 2u);
    EXPECT_EQ(compound->get_message("a"), parts.a);
    EXPECT_EQ(compound->get_message("b"), parts.b);
    EXPECT_EQ(compound->synchronization_timestamp(), parts.a->synchronization_timestamp());
    EXPECT_EQ(compound->source_instance_id(), "sync_1");
}

TEST(SynchronizationComponent, RefusesASecondPartFromOneSenderAndKeepsWaiting) {
    Started<Synchronization_component> sync("sync_1");
    Parts parts;
    EXPECT_TRUE(sync.component.process("input", parts.a, "a"));
    // This is the second message, but sent under the name "a". It has the same timestamp, so it
    // falls into the waiting group, where the key "a" is already taken and the insertion fails.
    EXPECT_FALSE(sync.component.process("input", parts.b, "a"));
    auto outputs = sync.recorder.outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].pipe, "output");
    EXPECT_EQ(as_error(outputs[0].message).error_text().text,
              "Exception while processing input message: tavin::cntr: Map insertion failed.");

    // The refused message did not damage the group. It still holds the first part, so the same
    // message under its proper sender completes it, and the compound follows the error as the
    // second output.
    EXPECT_TRUE(sync.component.process("input", parts.b, "b"));
    outputs = sync.recorder.outputs();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].message->get_type_id(), Compound_message::type_id());
}

TEST(SynchronizationComponent, GroupsOpenedBeforeAStopNeverComplete) {
    Started<Synchronization_component> sync("sync_1");
    Parts parts;
    EXPECT_TRUE(sync.component.process("input", parts.a, "a"));
    ASSERT_TRUE(sync.component.stop());
    ASSERT_TRUE(sync.component.start());
    // Stopping dropped the group that held the first part. After the restart this message opens a
    // new group with one part of two, so nothing is sent.
    EXPECT_TRUE(sync.component.process("input", parts.b, "b"));
    EXPECT_TRUE(sync.recorder.outputs().empty());
}

TEST(SynchronizationComponent, WaitsForTheConfiguredNumberOfParts) {
    // The minimum of two holds: one is raised to two.
    Started<Synchronization_component> sync("sync_1", [](Synchronization_component& c) {
        c.get_property_access()
            .get_property(Synchronization_component::number_of_input_messages_id())
            ->set_value(0, Property_value(std::uint32_t(1)));
    });
    Parts parts;
    // With a limit of one taken literally, this first part would already be sent as a compound.
    // The empty output shows that the component still waits for a second.
    EXPECT_TRUE(sync.component.process("input", parts.a, "a"));
    EXPECT_TRUE(sync.recorder.outputs().empty());
    EXPECT_TRUE(sync.component.process("input", parts.b, "b"));
    EXPECT_EQ(sync.recorder.outputs().size(), 1u);
}

TEST(SelectorComponent, ForwardsThePartUnderTheKeyOrReportsTheMissingKey) {
    // The selector gets a compound made by a real synchronizer, so its keys are the sender ids "a"
    // and "b".
    Started<Synchronization_component> sync("sync_1");
    Parts parts;
    sync.component.process("input", parts.a, "a");
    sync.component.process("input", parts.b, "b");
    ASSERT_EQ(sync.recorder.outputs().size(), 1u);
    const auto compound = sync.recorder.outputs()[0].message;

    struct Case {
        std::string key;
        Message_ptr forwarded;  // null: a process error instead
        std::string error;
    };
    const Case cases[] = {
        {"b", parts.b, ""},
        {"c", nullptr, "Exception while processing input message: tavin::cmp: No message found with key \"c\"."},
        {"", nullptr, "Exception while processing input message: tavin::cmp: No message found with key \"\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case gets a new selector and recorder, so exactly one output is expected every
        // time, with none left over from the case before.
        Started<Selector_component> selector("sel_1", [&](Selector_component& s) {
            s.get_property_access().get_property(Selector_component::message_key_id())->set_value(0, c.key);
        });
        const bool result = selector.component.process("input", compound, "sync_1");
        // A missing key is not silent: the error goes out on the same pipe that a forwarded part
        // would use, so receivers may get either. An empty key is looked up like any other and has
        // no special meaning.
        const auto outputs = selector.recorder.outputs();
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].pipe, "output");
        EXPECT_EQ(outputs[0].sender, "sel_1");
        if (c.forwarded) {
            EXPECT_TRUE(result);
            // The part is passed on as the same object, not a copy. It therefore keeps "b" as its
            // own source, even though the recorder names the selector as the sender.
            EXPECT_EQ(outputs[0].message, c.forwarded);
            EXPECT_EQ(outputs[0].message->source_instance_id(), "b");  // its own source
        } else {
            EXPECT_FALSE(result);
            const auto& error = as_error(outputs[0].message);
            EXPECT_EQ(error.error_text().text, c.error);
            // The error takes over the timestamp of the compound that caused it, so it can be
            // matched to that input.
            EXPECT_EQ(error.synchronization_timestamp(), compound->synchronization_timestamp());
        }
    }
}

TEST(SelectorComponent, RefusesAMessageOfAnotherClassClaimingToBeCompound) {
    // The type id claims to be a compound but the class is a different one. The id alone is not
    // enough: the conversion to the compound class is checked and fails, and this is reported like
    // other processing errors.
    struct Fake_compound : Message {
        const std::string& get_type_id() const override { return Compound_message::type_id(); }
    };
    Started<Selector_component> selector("sel_1");
    EXPECT_FALSE(selector.component.process("input", std::make_shared<Fake_compound>(), "x"));
    const auto outputs = selector.recorder.outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(as_error(outputs[0].message).error_text().text,
              "Exception while processing input message: tavin: Downcast failed.");
}

TEST(SelectorAndSynchronizer, Descriptions) {
    const auto& selector = Selector_component::component_info();
    const auto& sync = Synchronization_component::component_info();
    EXPECT_EQ(selector.class_name(), "tavin::cmp::Selector_component");
    EXPECT_EQ(sync.class_name(), "tavin::cmp::Synchronization_component");
    // The synchronizer keeps waiting groups from one call to the next and is declared sequential,
    // while the selector is declared concurrent. Adding state to the selector that lasts between
    // calls would have to take that into account.
    EXPECT_EQ(selector.processing_mode(), Processing_mode::Concurrent);
    EXPECT_EQ(sync.processing_mode(), Processing_mode::Sequential);
    EXPECT_EQ(selector.input_pipes().at("input").message_types, Message_type_set({"compound"}));
    EXPECT_EQ(sync.output_pipes().at("output").message_types, Message_type_set({"compound"}));
    EXPECT_EQ(sync.input_pipes().at("input").message_types, Message_type_set({"any"}));

    const Synchronization_component component;
    const auto ids = component.get_property_access().get_property_ids();
    // Comparing vectors fixes the order of the ids as well as their names, with the component's
    // own two at the end.
    EXPECT_EQ(ids, (std::vector<std::string>{"instance_id", "component_start_failure_handling", "user_data",
                                             "number_of_input_messages",
                                             "compound_output_message_cache_capacity"}));
    const auto& properties = component.get_property_access();
    EXPECT_EQ(properties.get_property("number_of_input_messages")->get_unsigned_value(), 2u);
    EXPECT_EQ(properties.get_property("compound_output_message_cache_capacity")->get_unsigned_value(), 100u);
    EXPECT_EQ(Selector_component().get_property_access().get_property("message_key")->get_string_value(), "");
}

} // namespace
} // namespace tavin::cmp
