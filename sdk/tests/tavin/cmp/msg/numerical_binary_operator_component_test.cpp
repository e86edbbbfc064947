/*
 * Drives the binary operator component through its three input pipes: inputA and inputB store an
 * operand each, and a message on control_pipe triggers the calculation and the output. Operands
 * stay stored until they are replaced or the component is restarted, and several tests depend on
 * that. Failures show up as process returning false, while a missing operand only logs a line,
 * limited in rate by a clock the tests move by hand.
 */
#include "tavin/cmp/msg/numerical_binary_operator_component.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "tavin/cmp/msg/base_type_message.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;
namespace pbs = pb::container::v1::sensors;
namespace pbu = pb::container::v1::units;

// Also serves as the control message. An empty list still gives a sensor with a declared type,
// which is enough to trigger the operation.
Message_ptr ints(std::vector<std::int32_t> values) {
    auto base_type = std::make_shared<Base_type>();
    auto* sensor = base_type->add_sensors();
    sensor->set_data(pbs::Sensor_DataType_INTEGER);
    for (auto v : values) sensor->add_intvalue(v);
    return make_base_type_safe_message(base_type);
}

// Leaves the sensor entirely to the caller, so a test can omit the type or fill a list that does
// not belong to it.
Message_ptr sensor_message(const std::function<void(pbs::Sensor&)>& fill) {
    auto base_type = std::make_shared<Base_type>();
    fill(*base_type->add_sensors());
    return make_base_type_safe_message(base_type);
}

const std::string not_set = "Could not apply binary operator: at least one of the values is not set.";

// Counts records whose whole text is equal, not those that merely contain it; each comparison adds
// 0 or 1.
std::size_t count_lines(const tavin::test::Log_capture& capture, const std::string& text) {
    std::size_t lines = 0;
    for (const auto& record : capture.records()) lines += record.text == text;
    return lines;
}

TEST(NumericalBinaryOperatorComponent, OperandsPersistAcrossControlMessages) {
    Component_runner runner(std::make_shared<Numerical_binary_operator_component>(), "op");
    runner.set("units_id", std::string("Normalized"));
    ASSERT_TRUE(runner.initialize() && runner.start());
    auto& c = runner.component();
    ASSERT_TRUE(c.process("inputA", ints({2}), "src"));
    ASSERT_TRUE(c.process("inputB", ints({3}), "src"));
    // No operand is sent between the control messages, so each output must come from the stored 2
    // and 3. The control message's own 0 plays no part in the sum of 5.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.process("control_pipe", ints({0}), "src"));
    const auto outputs = runner.outputs();
    ASSERT_EQ(outputs.size(), 3u);
    for (const auto& output : outputs) {
        EXPECT_EQ(output.pipe, "output");
        EXPECT_EQ(output.message->source_instance_id(), "op");
        const auto base_type = test::read_base_type(output.message);
        EXPECT_EQ(base_type.sourceid(), "");
        EXPECT_EQ(base_type.coordinates_size(), 1);
        ASSERT_EQ(base_type.sensors_size(), 1);
        const auto& sensor = base_type.sensors(0);
        EXPECT_EQ(sensor.name(), "binary operator output");
        EXPECT_EQ(sensor.data(), pbs::Sensor_DataType_INTEGER);
        EXPECT_EQ(sensor.units().unitvalue(), pbu::Unit_UnitType_Normalized);
        EXPECT_EQ(sensor.structure(), pbs::Sensor_StructureType_SCALAR);
        ASSERT_EQ(sensor.intvalue_size(), 1);
        EXPECT_EQ(sensor.intvalue(0), 5);
        // The result is a SCALAR and still carries a dimension of 1.
        EXPECT_EQ(std::vector<int>(sensor.dimension().begin(), sensor.dimension().end()), std::vector<int>{1});
    }
}

TEST(NumericalBinaryOperatorComponent, ReadsTheIndexedValueOfTheDeclaredList) {
    struct Case {
        const char* name;
        std::uint32_t index;
        std::function<void(pbs::Sensor&)> a;
        std::string operation;
        bool sent;
        std::string result;  // of the output sensor, in text form
    };
    const auto doubles = [](pbs::Sensor& s) {
        s.set_data(pbs::Sensor_DataType_DOUBLE);
        s.add_doublevalue(1.5);
        s.add_doublevalue(2.5);
        // With index 1 the operand is 2.5, and adding B's 1.0 gives 3.5. Reading the integer list
        // would not.
        s.add_intvalue(9);  // not the declared list
    };
    const auto unknown = [](pbs::Sensor& s) {
        s.set_data(pbs::Sensor_DataType_UNKNOWN_DATATYPE);
        s.add_doublevalue(1.0);
    };
    // An operand that cannot be read becomes an empty text. Paired with B's number it makes the
    // operation fail, so process returns false and nothing is sent, even for EQUAL_TO.
    const std::vector<Case> cases{
        {"second double", 1, doubles, "ADD", true, "DoubleValue: 3.5"},
        {"index beyond the list gives the empty text", 2, doubles, "ADD", false, ""},
        {"unknown type gives the empty text", 0, unknown, "EQUAL_TO", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Component_runner runner(std::make_shared<Numerical_binary_operator_component>(), "op");
        runner.set("sensor_index_id_A", c.index).set("operation_id", c.operation);
        ASSERT_TRUE(runner.initialize() && runner.start());
        auto& component = runner.component();
        ASSERT_TRUE(component.process("inputA", sensor_message(c.a), "src"));
        ASSERT_TRUE(component.process("inputB", sensor_message([](pbs::Sensor& s) {
                                          s.set_data(pbs::Sensor_DataType_DOUBLE);
                                          s.add_doublevalue(1.0);
                                      }), "src"));
        EXPECT_EQ(component.process("control_pipe", ints({}), "src"), c.sent);
        const auto sent = test::sent_messages(runner);
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // Searches the printed sensor, which checks in one go which value list was filled and
            // with what.
            EXPECT_NE(test::read_base_type(sent[0]).sensors(0).ShortDebugString().find(c.result), std::string::npos);
        }
    }
    // Two unknown operands are two empty texts.
    for (const auto& [operation, want] : {std::pair{"ADD", "StrValue: \"\""}, std::pair{"EQUAL_TO", "IntValue: 1"}}) {
        Component_runner runner(std::make_shared<Numerical_binary_operator_component>(), "op");
        // Two texts do form a valid pair: ADD joins them into another empty text, and EQUAL_TO
        // finds them equal and gives the integer 1.
        runner.set("operation_id", std::string(operation));
        ASSERT_TRUE(runner.initialize() && runner.start());
        ASSERT_TRUE(runner.component().process("inputA", sensor_message(unknown), "src"));
        ASSERT_TRUE(runner.component().process("inputB", sensor_message(unknown), "src"));
        ASSERT_TRUE(runner.component().process("control_pipe", ints({}), "src"));
        const auto sent = test::sent_messages(runner);
        ASSERT_EQ(sent.size(), 1u) << operation;
        EXPECT_NE(test::read_base_type(sent[0]).sensors(0).ShortDebugString().find(want), std::string::npos)
            << test::read_base_type(sent[0]).sensors(0).ShortDebugString();
    }
}

TEST(NumericalBinaryOperatorComponent, NotSetIsLoggedOncePerIntervalAndAfterARestart) {
    tavin::test::Log_capture capture;
    // Time moves only through advance, so the rate limit can be tested without waiting. The
    // component shares this clock with the test.
    auto clock = std::make_shared<tavin::test::Manual_clock>();
    Component_runner runner(std::make_shared<Numerical_binary_operator_component>(clock), "op");
    ASSERT_TRUE(runner.initialize() && runner.start());
    auto& c = runner.component();
    // The clock stands still during these three calls, so they fall into one interval and leave a
    // single line.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.process("control_pipe", ints({1}), "src"));
    EXPECT_EQ(count_lines(capture, not_set), 1u);
    clock->advance(boost::posix_time::seconds(10));
    // Only A is set now; one missing operand is enough for the message.
    ASSERT_TRUE(c.process("inputA", ints({1}), "src"));
    ASSERT_TRUE(c.process("control_pipe", ints({1}), "src"));
    EXPECT_EQ(count_lines(capture, not_set), 2u);
    // No sensor, or a first sensor without a type: nothing at all.
    clock->advance(boost::posix_time::seconds(10));
    // The clock has just been advanced, so a line would be due if these messages counted as
    // triggers. An unchanged count shows that they are ignored.
    ASSERT_TRUE(c.process("control_pipe", make_base_type_safe_message(std::make_shared<Base_type>()), "src"));
    ASSERT_TRUE(c.process("control_pipe", sensor_message([](pbs::Sensor& s) { s.add_intvalue(1); }), "src"));
    EXPECT_EQ(count_lines(capture, not_set), 2u);
    // A restart forgets the operands.
    ASSERT_TRUE(c.process("inputB", ints({1}), "src"));
    // A and B were both set before the stop. Had they survived it, the control message would send
    // 1 + 1 instead of logging that a value is missing.
    ASSERT_TRUE(runner.stop() && runner.start());
    ASSERT_TRUE(c.process("control_pipe", ints({1}), "src"));
    EXPECT_EQ(count_lines(capture, not_set), 3u);
    EXPECT_TRUE(test::sent_messages(runner).empty());
}

TEST(NumericalBinaryOperatorComponent, FailuresReachTheProcessErrorPathAndKeepTheOperands) {
    Component_runner runner(std::make_shared<Numerical_binary_operator_component>(), "op");
    // 4000000000 is above 2147483647, the largest signed 32-bit int. The property accepts it, and
    // the error comes only when a message arrives on inputB.
    runner.set("operation_id", std::string("DIVIDE")).set("sensor_index_id_B", std::uint32_t{4000000000u});
    ASSERT_TRUE(runner.initialize() && runner.start());
    auto& c = runner.component();
    ASSERT_TRUE(c.process("inputA", ints({7}), "src"));
    EXPECT_FALSE(c.process("inputB", ints({0}), "src"));  // cast error
    ASSERT_TRUE(runner.stop());
    runner.set("sensor_index_id_B", std::uint32_t{0});
    ASSERT_TRUE(runner.initialize() && runner.start());
    // A is sent again because the restart has dropped it.
    ASSERT_TRUE(c.process("inputA", ints({7}), "src"));
    ASSERT_TRUE(c.process("inputB", ints({0}), "src"));
    EXPECT_FALSE(c.process("control_pipe", ints({1}), "src"));  // division by zero, the process lives
    // Only B is replaced after the failed division. The 7 must still be stored, and 7 / 2 in
    // integers gives 3.
    ASSERT_TRUE(c.process("inputB", ints({2}), "src"));
    ASSERT_TRUE(c.process("control_pipe", ints({1}), "src"));
    const auto sent = test::sent_messages(runner);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(test::read_base_type(sent[0]).sensors(0).intvalue(0), 3);
}

TEST(NumericalBinaryOperatorComponent, OffersTheOperationsInTableOrder) {
    // No runner is needed, since the properties exist as soon as the component is constructed.
    Numerical_binary_operator_component component;
    const auto operation = component.get_property_access().get_property("operation_id");
    EXPECT_EQ(operation->get_values(), Property_values{std::string("ADD")});
    // Has to hold before the loop dereferences the list.
    ASSERT_TRUE(operation->allowed_values());
    std::vector<std::string> keys;
    for (const auto& entry : *operation->allowed_values()) keys.push_back(std::get<std::string>(entry.value));
    // Compares spelling and order together, so renaming, adding or moving an operation fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"ADD", "SUBSTRACT", "MULTIPLY", "DIVIDE", "REMAINDER", "EQUAL_TO",
                                              "TEST_NOT_EQUAL_TO", "TEST_GREATER", "TEST_LESS_THAN",
                                              "TEST_GREATER_EQUAL", "TEST_LESS_EQUAL"}));
    EXPECT_EQ(component.get_property_access().get_property("units_id")->get_values(),
              Property_values{std::string("Unknown")});
}

} // namespace
} // namespace tavin::cmp::msg
