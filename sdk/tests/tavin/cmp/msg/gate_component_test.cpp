/*
 * Checks that Gate_component forwards messages from "data" only while it is open, and that values
 * on "control" open or close it. A control value above zero opens the gate and any other, NaN
 * included, closes it; a control message without a usable value leaves the state alone. The state
 * lives in the component between calls, so each case sends a sequence and then compares the
 * messages that got through. Where a control message should have no effect, a data message sent
 * afterwards reveals the state.
 */
#include "tavin/cmp/msg/gate_component.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/log_capture.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/msg/base_type_message.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;
namespace pbs = pb::container::v1::sensors;

// The data type is declared explicitly because the gate goes by the declaration, not by which
// field is filled. An empty list gives a sensor without values.
Message_ptr control(std::vector<double> values, pbs::Sensor_DataType type = pbs::Sensor_DataType_DOUBLE) {
    auto base_type = std::make_shared<Base_type>();
    auto* sensor = base_type->add_sensors();
    sensor->set_data(type);
    for (double v : values) sensor->add_doublevalue(v);
    return make_base_type_safe_message(base_type);
}

// The line contains the runner's id, so tests that look for it must name their runner "g1".
const std::string switched = "Gate 'g1' has been switched for the first time since start.";

TEST(GateComponent, DescribesItsPipesAndProperties) {
    // The description is static and needs no instance; the property defaults below do, as they are
    // read from a gate.
    const auto& info = Gate_component::component_info();
    EXPECT_EQ(info.class_name(), "tavin::cmp::msg::Gate_component");
    EXPECT_EQ(info.processing_mode(), Processing_mode::Sequential);
    EXPECT_EQ(info.display_name().text, "Gate");
    EXPECT_TRUE(info.input_pipes().at("control").message_types.contains("base_type_safe"));
    EXPECT_TRUE(info.input_pipes().at("data").message_types.contains("any"));
    EXPECT_TRUE(info.output_pipes().at("output").message_types.contains("any"));
    Gate_component gate;
    const auto& access = gate.get_property_access();
    // By default the gate uses the first value, starts open and stays open after a message; the
    // later tests that set nothing rely on this.
    EXPECT_EQ(access.get_property("element_index_id")->get_values(), Property_values{std::uint32_t{0}});
    EXPECT_EQ(access.get_property("open_on_start_id")->get_values(), Property_values{true});
    EXPECT_EQ(access.get_property("single_pass")->get_values(), Property_values{false});
}

// Each case: the settings, then a sequence of control values (or data
// messages, as nullopt) and which data messages pass.
struct Gate_case {
    const char* name;
    bool open_on_start;
    bool single_pass;
    std::uint32_t index;
    std::vector<std::optional<std::vector<double>>> steps;  // nullopt: a data message
    // Needs one entry for each nullopt in steps, in the same order.
    std::vector<bool> passed;                                // per data message
};

TEST(GateComponent, OpensAboveZeroOnlyAndHonoursItsSettings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Index 1 reads the 0.0 of {1.0, 0.0} and closes, while index 2 finds nothing there and
    // changes nothing. With single pass, 1.0 opens the gate, the first data message passes and
    // closes it, the second is held back, and another 1.0 lets the third through: true, false,
    // true.
    const std::vector<Gate_case> cases{
        {"closed on start", false, false, 0, {std::nullopt, std::vector{1.0}, std::nullopt}, {false, true}},
        {"open on start", true, false, 0, {std::nullopt, std::vector{0.0}, std::nullopt}, {true, false}},
        {"tiny positive opens", false, false, 0, {std::vector{1e-300}, std::nullopt}, {true}},
        {"NaN closes", true, false, 0, {std::vector{nan}, std::nullopt}, {false}},
        {"negative closes", true, false, 0, {std::vector{-1.0}, std::nullopt}, {false}},
        {"index picks the value", true, false, 1, {std::vector{1.0, 0.0}, std::nullopt}, {false}},
        {"index beyond values leaves it", true, false, 2, {std::vector{0.0, 0.0}, std::nullopt}, {true}},
        {"no values leaves it", false, false, 0, {std::vector<double>{}, std::nullopt}, {false}},
        {"single pass", false, true, 0,
         {std::vector{1.0}, std::nullopt, std::nullopt, std::vector{1.0}, std::nullopt}, {true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Component_runner runner(std::make_shared<Gate_component>(), "g1");
        // Every setting is given, so no case depends on a default.
        runner.set("open_on_start_id", c.open_on_start).set("single_pass", c.single_pass).set("element_index_id", c.index);
        ASSERT_TRUE(runner.initialize() && runner.start());
        std::vector<Message_ptr> sent;
        std::vector<bool> expected_pass;
        for (const auto& step : c.steps) {
            if (step) {
                EXPECT_TRUE(runner.component().process("control", control(*step), "src"));
            } else {
                auto data = std::make_shared<Empty_message>();
                // The pointer is kept because empty messages cannot be told apart by content.
                sent.push_back(data);
                EXPECT_TRUE(runner.component().process("data", data, "src"));
            }
        }
        // Stops a case with mismatched lists before the loop below reads past the end of passed.
        ASSERT_EQ(sent.size(), c.passed.size());
        std::vector<Message_ptr> expected;
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (c.passed[i]) expected.push_back(sent[i]);
        // Comparing the pointers checks three things at once: the same objects, in the same order,
        // and nothing extra.
        EXPECT_EQ(test::sent_messages(runner), expected);
    }
}

TEST(GateComponent, IgnoresControlWhoseFirstSensorIsNotDouble) {
    Component_runner runner(std::make_shared<Gate_component>(), "g1");
    // The gate starts open, so any control message that wrongly took effect with its 0.0 would
    // close it and hold back the data message at the end.
    ASSERT_TRUE(runner.initialize() && runner.start());
    auto base_type = std::make_shared<Base_type>();
    auto* integer = base_type->add_sensors();
    integer->set_data(pbs::Sensor_DataType_INTEGER);
    integer->add_intvalue(0);
    // The second sensor is a proper double whose 0.0 would close the gate, if the component
    // searched on past the first one.
    auto* real = base_type->add_sensors();
    real->set_data(pbs::Sensor_DataType_DOUBLE);
    real->add_doublevalue(0.0);
    EXPECT_TRUE(runner.component().process("control", make_base_type_safe_message(base_type), "src"));
    // A double without a declared type does not count either.
    auto undeclared = std::make_shared<Base_type>();
    // add_doublevalue() fills the field but leaves the data type unset, which is not the same as
    // DOUBLE.
    undeclared->add_sensors()->add_doublevalue(0.0);
    EXPECT_TRUE(runner.component().process("control", make_base_type_safe_message(undeclared), "src"));
    EXPECT_FALSE(runner.component().process("control", std::make_shared<Empty_message>(), "src"));  // refused
    EXPECT_TRUE(runner.component().process("data", std::make_shared<Empty_message>(), "src"));
    // The one message sent is the data message, so none of the three control messages closed the
    // gate.
    EXPECT_EQ(test::sent_messages(runner).size(), 1u);
}

TEST(GateComponent, ForwardsTheSameMessageWithItsTimestamp) {
    Component_runner runner(std::make_shared<Gate_component>(), "g1");
    ASSERT_TRUE(runner.initialize() && runner.start());
    // The data pipe takes any message; a control message serves here because its 42.0 can be read
    // back afterwards.
    const auto data = control({42.0});
    ASSERT_TRUE(runner.component().process("data", data, "src"));
    const auto outputs = runner.outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].pipe, "output");
    EXPECT_EQ(outputs[0].message, data);
    EXPECT_EQ(*outputs[0].message->synchronization_timestamp(), *data->synchronization_timestamp());
    EXPECT_EQ(test::read_base_type(outputs[0].message).sensors(0).doublevalue(0), 42.0);
}

TEST(GateComponent, LogsTheFirstChangeOfEachStart) {
    tavin::test::Log_capture capture;
    Component_runner runner(std::make_shared<Gate_component>(), "g1");
    // With default settings the gate is open after start, so the first 1.0 changes nothing.
    ASSERT_TRUE(runner.initialize() && runner.start());
    runner.component().process("control", control({1.0}), "src");  // confirms: no line
    EXPECT_FALSE(tavin::test::logged(capture, log::Severity::Debug, switched));
    // This closes the gate, the first real change, and writes the line. Opening it again next is a
    // second change and must stay silent.
    runner.component().process("control", control({0.0}), "src");
    runner.component().process("control", control({1.0}), "src");
    std::size_t lines = 0;
    for (const auto& record : capture.records()) lines += record.text == switched;
    EXPECT_EQ(lines, 1u);
    // The new start makes the next change count as the first again. The capture still holds the
    // earlier line, so the total becomes 2, not 1.
    ASSERT_TRUE(runner.stop() && runner.start());
    runner.component().process("control", control({0.0}), "src");
    lines = 0;
    for (const auto& record : capture.records()) lines += record.text == switched;
    EXPECT_EQ(lines, 2u);
}

TEST(GateComponent, IndexBeyondSignedRangeFailsProcessingAndKeepsTheState) {
    Component_runner runner(std::make_shared<Gate_component>(), "g1");
    // 2147483648 is 2^31, one more than a signed 32-bit index can hold. The setting passes
    // initialize() and start(), and the failure shows only when a control message needs the index.
    runner.set("element_index_id", std::uint32_t{2147483648u});
    ASSERT_TRUE(runner.initialize() && runner.start());
    EXPECT_FALSE(runner.component().process("control", control({0.0}), "src"));
    // The gate was open before the failed control message and still is: the 0.0 it carried did not
    // close it.
    EXPECT_TRUE(runner.component().process("data", std::make_shared<Empty_message>(), "src"));
    EXPECT_EQ(test::sent_messages(runner).size(), 1u);
}

} // namespace
} // namespace tavin::cmp::msg
