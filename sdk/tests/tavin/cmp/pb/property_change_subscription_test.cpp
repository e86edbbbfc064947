/*
 * Checks that a change to a component's property is carried into the pipeline message in force,
 * where entries are matched by comparing their name with the component's instance id. A test makes
 * a record, gives it a pipeline and subscribes components to it; later property writes are then
 * observed in copies taken with copy_to. The tests also release the record, pipeline and component
 * in turn, and copy the message while another thread writes.
 */
#include "tavin/cmp/pb/property_change_subscription.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "glue_component_fixture.h"
#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/pb/pipeline_in_force.h"
#include "tavin/cmp/property.h"
#include "tavin/cntr/exception.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::cmp::pb {
namespace {

namespace wire = ::tavin::pb::controlmessages::v1;

// A pipeline with two definitions named "g1" (the second without "ids")
// and one named "g2".
wire::Pipeline make_pipeline() {
    wire::Pipeline pipeline;
    auto& settings = *pipeline.mutable_recordingsettings();
    settings.set_name("System V2 Pipeline");
    const auto add = [&](const std::string& name, bool with_ids) {
        auto& component = *settings.add_pipelinecomponents();
        component.set_componenttype("tavin::cmp::test::Glue_component");
        // The entry is already in the list when the size is taken, so the ids run 1, 2, 3.
        component.set_id(settings.pipelinecomponents_size());
        component.set_name(name);
        auto& mode = *component.add_properties();
        mode.set_key("mode");
        // Differs from the component's own default "b", so an entry that was never rewritten can
        // be recognised by its "a".
        mode.add_values()->set_stringvalue("a");
        if (with_ids) {
            auto& ids = *component.add_properties();
            ids.set_key("ids");
            for (const char* value : {"1", "2", "3"}) ids.add_values()->set_stringvalue(value);
        }
    };
    add("g1", true);
    add("g1", false);
    add("g2", true);
    return pipeline;
}

// The component argument is a zero-based position, not the id: 0 and 1 are the two "g1" entries, 2
// is "g2". The marker for an absent key keeps that case apart from a key with no values, which
// gives an empty vector.
std::vector<std::string> values_of(const wire::Pipeline& pipeline, int component, const std::string& key) {
    for (const auto& property : pipeline.recordingsettings().pipelinecomponents(component).properties())
        if (property.key() == key) {
            std::vector<std::string> values;
            for (const auto& value : property.values()) values.push_back(value.stringvalue());
            return values;
        }
    return {"<absent>"};
}

std::shared_ptr<Component> make_component(const std::string& instance_id) {
    auto component = std::make_shared<test::Glue_component>();
    set_instance_id(component->get_property_access(), instance_id);
    return component;
}

TEST(PropertyChangeSubscription, AChangedPropertyRewritesThePipelineInForce) {
    auto record = std::make_shared<Property_change_subscription>();
    auto pipeline = std::make_shared<Pipeline_in_force>(make_pipeline());
    record->set_pipeline(pipeline);
    const auto g1 = make_component("g1");
    const auto g2 = make_component("g2");
    subscribe_property_changes(record, g1);
    subscribe_property_changes(record, g2);

    // The integer is stored in the message as text, so it is read back below as "9".
    g1->get_property_access().get_property("ids")->set_values({Property_value(std::int32_t(9))});
    g1->get_property_access().get_property("mode")->set_value(0, std::string("c"));

    wire::Pipeline current;
    pipeline->copy_to(current);
    EXPECT_EQ(values_of(current, 0, "ids"), std::vector<std::string>{"9"});
    EXPECT_EQ(values_of(current, 0, "mode"), std::vector<std::string>{"c"});
    EXPECT_EQ(values_of(current, 1, "ids"), std::vector<std::string>{"<absent>"});  // no entry added
    EXPECT_EQ(values_of(current, 1, "mode"), std::vector<std::string>{"c"});
    EXPECT_EQ(values_of(current, 2, "ids"), (std::vector<std::string>{"1", "2", "3"}));  // g2 untouched
}

TEST(PropertyChangeSubscription, ChangesAfterTheComponentPipelineOrRecordIsGoneDoNothing) {
    auto record = std::make_shared<Property_change_subscription>();
    auto pipeline = std::make_shared<Pipeline_in_force>(make_pipeline());
    record->set_pipeline(pipeline);
    auto g1 = make_component("g1");
    subscribe_property_changes(record, g1);
    // A second component with the same instance id is refused, even though it is a different
    // object.
    EXPECT_THROW(subscribe_property_changes(record, make_component("g1")), cntr::Map_insertion_failure);
    EXPECT_THROW(subscribe_property_changes(record, nullptr), Invalid_pointer);

    // The record gone: the receivers are disconnected.
    const auto mode = g1->get_property_access().get_property("mode");
    record.reset();
    mode->set_value(0, std::string("c"));
    wire::Pipeline current;
    pipeline->copy_to(current);
    EXPECT_EQ(values_of(current, 0, "mode"), std::vector<std::string>{"a"});

    // The pipeline gone.
    record = std::make_shared<Property_change_subscription>();
    // A new record accepts g1 again, and subscribing works before the record has been given a
    // pipeline.
    subscribe_property_changes(record, g1);
    {
        auto temporary = std::make_shared<Pipeline_in_force>(make_pipeline());
        record->set_pipeline(temporary);
    }
    EXPECT_NO_THROW(mode->set_value(0, std::string("b")));

    // The component gone (a property outliving it).
    record->set_pipeline(pipeline);
    g1.reset();
    mode->set_value(0, std::string("b"));
    pipeline->copy_to(current);
    EXPECT_EQ(values_of(current, 0, "mode"), std::vector<std::string>{"a"});
}

TEST(PropertyChangeSubscription, ReadersNeverSeeAHalfWrittenProperty) {
    auto record = std::make_shared<Property_change_subscription>();
    auto pipeline = std::make_shared<Pipeline_in_force>(make_pipeline());
    record->set_pipeline(pipeline);
    const auto g1 = make_component("g1");
    subscribe_property_changes(record, g1);
    const auto ids = g1->get_property_access().get_property("ids");
    // The pipeline starts with 1, 2, 3, which the reader would count as torn because the values
    // differ. One write before the thread starts replaces them with a single value.
    ids->set_values({Property_value(std::int32_t(0))});

    // The writer alternates between three equal values and one value; a
    // reader must see either form, whole.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i) {
            // Stays in 0..9, inside the property's range. For example, i = 12 writes 2, 2, 2 and i
            // = 13 writes a single 3.
            const std::int32_t v = i % 10;
            if (i % 2)
                ids->set_values({Property_value(v)});
            else
                ids->set_values({Property_value(v), Property_value(v), Property_value(v)});
        }
        done = true;
    });
    int reads = 0;
    int torn = 0;
    // The second condition forces at least one read even if the writer finishes before the loop
    // begins.
    while (!done || reads == 0) {
        wire::Pipeline current;
        pipeline->copy_to(current);
        const auto values = values_of(current, 0, "ids");
        if (values.size() != 1 && values.size() != 3) ++torn;
        // A mix such as 4, 4, 3 adds one for each value that differs from the first. With no
        // values the loop body doesn't run, so front() isn't called on an empty vector.
        for (const auto& value : values)
            if (value != values.front()) ++torn;
        ++reads;
    }
    // A std::thread destroyed while still joinable ends the process, so nothing between its start
    // and this join may return early.
    writer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
} // namespace tavin::cmp::pb
