/*
 * Checks that Source_id_renamer_component sends a copy of its input with the source id replaced by
 * a property value, and that it logs its line once per process. The tests feed envelopes with
 * known content to process() and compare the output with the untouched input.
 */
#include "tavin/cmp/msg/source_id_renamer_component.h"

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/log_capture.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;

// Fills data and sensors besides the id, so that a copy which loses other fields is noticed.
std::shared_ptr<Base_type> envelope() {
    auto base_type = std::make_shared<Base_type>();
    base_type->set_sourceid("camera-3");
    base_type->add_data()->set_buffer("frame");
    base_type->add_sensors()->add_doublevalue(1.5);
    return base_type;
}

TEST(SourceIdRenamerComponent, SetsTheSourceIdOnACopy) {
    for (const std::string id : {"renamed", ""}) {
        SCOPED_TRACE(id);
        Component_runner runner(std::make_shared<Source_id_renamer_component>(), "rn");
        ASSERT_TRUE(runner.set("source-id-property", id).initialize() && runner.start());
        const auto input = envelope();
        const auto message = make_base_type_safe_message(input);
        ASSERT_TRUE(runner.component().process("input", message, "src"));
        const auto outputs = runner.outputs();
        ASSERT_EQ(outputs.size(), 1u);
        // The copy is a new message, yet it must keep the time by which it is matched with others.
        EXPECT_EQ(*outputs[0].message->synchronization_timestamp(), *message->synchronization_timestamp());
        auto got = test::read_base_type(outputs[0].message);
        // Presence is checked apart from the value: the field has to be set whichever id was
        // configured.
        EXPECT_TRUE(got.has_sourceid());
        EXPECT_EQ(got.sourceid(), id);
        EXPECT_EQ(input->sourceid(), "camera-3");
        // With the old id put back, equal bytes show that the id was the one field that changed.
        got.set_sourceid("camera-3");
        EXPECT_EQ(got.SerializeAsString(), input->SerializeAsString());
    }
}

// The line is written once in the life of the process: whichever renamer
// of the test program ran first wrote it, so here it never comes again.
TEST(SourceIdRenamerComponent, WritesItsLineOncePerProcess) {
    Component_runner first(std::make_shared<Source_id_renamer_component>(), "one");
    ASSERT_TRUE(first.initialize() && first.start());
    first.component().process("input", make_base_type_safe_message(envelope()), "src");
    // Capturing starts after the first renamer has processed a message, so a line written by that
    // one is not among the records.
    tavin::test::Log_capture capture;
    Component_runner second(std::make_shared<Source_id_renamer_component>(), "two");
    ASSERT_TRUE(second.initialize() && second.start());
    second.component().process("input", make_base_type_safe_message(envelope()), "src");
    // A restart of the same instance must not bring the line back either.
    ASSERT_TRUE(first.stop() && first.start());
    first.component().process("input", make_base_type_safe_message(envelope()), "src");
    for (const auto& record : capture.records())
        EXPECT_EQ(record.text.find("Source ID renamer"), std::string::npos) << record.text;
}

} // namespace
} // namespace tavin::cmp::msg
