/*
 * Sends PTZ messages through the mapper in a component runner and compares the button ids and the
 * log lines with what the configured map should give. Helpers translate between nested key lists
 * and messages, one inner list per command, so a case states input and output as plain lists. The
 * map is set before the component is initialized and started.
 */
#include "tavin/cmp/msg/ptz_button_mapper.h"

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/log_capture.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/commands/PTZ.pb.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;
namespace pbc = pb::container::v1::commands;
using Keys = std::vector<std::string>;

const std::string mapped_line = "PTZ Button Mapper 'pm' has mapped for the first time.";

Message_ptr presses(const std::vector<Keys>& commands) {
    return make_base_type_safe_message(test::make_ptz_presses(commands));
}

// Reads the PTZ extension without looking at the command type. A command that lacks the extension
// would show up as an empty list.
std::vector<Keys> pressed(const Message_ptr& message) {
    std::vector<Keys> result;
    const auto base_type = test::read_base_type(message);
    for (const auto& command : base_type.commands()) {
        const auto& ptz = command.GetExtension(pbc::PTZ::ptzCommand);
        result.emplace_back(ptz.buttonidpressed().begin(), ptz.buttonidpressed().end());
    }
    return result;
}

// In the entries used here the second text is the pressed key and the third its replacement: {"1",
// "A", "B"} turns A into B.
Property_values maps(std::vector<Key_value> entries) {
    Property_values values;
    for (auto& entry : entries) values.emplace_back(std::move(entry));
    return values;
}

TEST(PtzButtonMapper, MapsEachKeyOnceByTheLastEntry) {
    struct Case {
        const char* name;
        Property_values maps;
        std::vector<Keys> input;
        std::vector<Keys> output;
        bool logs;
    };
    // With A to B and B to C, the input A, B gives B, C: a result isn't looked up again, or A
    // would end as C. The default map turns the empty key into an empty text, so pressing that key
    // leaves the ids equal but still logs as a mapping.
    const Case cases[] = {
        {"default map passes unchanged", maps({{"Default Button Map", "", ""}}), {{"A", "B"}}, {{"A", "B"}}, false},
        {"an empty key counts as mapped", maps({{"Default Button Map", "", ""}}), {{""}}, {{""}}, true},
        {"chained maps apply once", maps({{"1", "A", "B"}, {"2", "B", "C"}}), {{"A", "B"}}, {{"B", "C"}}, true},
        {"the last entry of a key wins", maps({{"1", "A", "X"}, {"2", "A", "Y"}}), {{"A"}}, {{"Y"}}, true},
        {"keys are case-sensitive", maps({{"1", "ZOOM", "Z"}}), {{"zoom"}}, {{"zoom"}}, false},
        {"every command", maps({{"1", "A", "B"}}), {{"A"}, {"C", "A"}}, {{"B"}, {"C", "B"}}, true},
        {"no maps at all", Property_values{}, {{"A"}}, {{"A"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture per case keeps a line logged by an earlier case out of this one's check.
        tavin::test::Log_capture capture;
        Component_runner runner(std::make_shared<Ptz_button_mapper>(), "pm");
        runner.set("key_values", c.maps);
        ASSERT_TRUE(runner.initialize() && runner.start());
        const auto input = presses(c.input);
        ASSERT_TRUE(runner.component().process("input", input, "src"));
        const auto sent = test::sent_messages(runner);
        ASSERT_EQ(sent.size(), 1u);
        // A new message goes out even when no key was mapped. The input is read again below to
        // show that the mapping worked on a copy.
        EXPECT_NE(sent[0], input);
        EXPECT_EQ(pressed(sent[0]), c.output);
        EXPECT_EQ(pressed(input), c.input);
        EXPECT_EQ(tavin::test::logged(capture, log::Severity::Debug, mapped_line), c.logs);
    }
}

TEST(PtzButtonMapper, LeavesOtherCommandsAndLogsOncePerStart) {
    tavin::test::Log_capture capture;
    Component_runner runner(std::make_shared<Ptz_button_mapper>(), "pm");
    runner.set("key_values", maps({{"1", "A", "B"}}));
    ASSERT_TRUE(runner.initialize() && runner.start());
    auto base_type = std::make_shared<Base_type>();
    auto* other = base_type->add_commands();  // not PTZ, though it carries the extension
    other->set_mytype(pbc::Command_Type_UNKNOWN_COMMANDTYPE);
    other->MutableExtension(pbc::PTZ::ptzCommand)->add_buttonidpressed("A");
    base_type->add_commands()->set_mytype(pbc::Command_Type_PTZ);  // PTZ without the extension
    ASSERT_TRUE(runner.component().process("input", make_base_type_safe_message(base_type), "src"));
    EXPECT_EQ(test::read_base_type(test::sent_messages(runner).at(0)).SerializePartialAsString(),
              base_type->SerializePartialAsString());
    EXPECT_FALSE(tavin::test::logged(capture, log::Severity::Debug, mapped_line));
    const auto count = [&] {
        std::size_t lines = 0;
        for (const auto& record : capture.records()) lines += record.text == mapped_line;
        return lines;
    };
    runner.component().process("input", presses({{"A"}}), "src");
    runner.component().process("input", presses({{"A"}}), "src");
    EXPECT_EQ(count(), 1u);
    // A restart arms the line again, so one more press raises the count from 1 to 2.
    ASSERT_TRUE(runner.stop() && runner.start());
    runner.component().process("input", presses({{"A"}}), "src");
    EXPECT_EQ(count(), 2u);
}

} // namespace
} // namespace tavin::cmp::msg
