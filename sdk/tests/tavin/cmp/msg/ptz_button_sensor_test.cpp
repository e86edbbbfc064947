/*
 * Checks a component that translates in two directions: a press of the configured key adds a
 * sensor with the value 1.0, and a sensor value above zero at the configured index adds a PTZ
 * command that presses the key. Additions are expected behind what the message already held, so
 * the checks start from the input's sizes. The remaining tests cover unset properties, the log
 * line after each start, and an index that makes processing fail.
 */
#include "tavin/cmp/msg/ptz_button_sensor.h"

#include <cmath>
#include <limits>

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
namespace pbs = pb::container::v1::sensors;

// Builds one sensor and no command. The values go into the double list whatever type is declared,
// so a case can declare INTEGER and still carry a double above zero.
std::shared_ptr<Base_type> sensing(std::vector<double> values, pbs::Sensor_DataType type = pbs::Sensor_DataType_DOUBLE) {
    auto base_type = std::make_shared<Base_type>();
    auto* sensor = base_type->add_sensors();
    sensor->set_data(type);
    for (double v : values) sensor->add_doublevalue(v);
    return base_type;
}

TEST(PtzButtonSensor, PressesBecomeSensorsAndValuesBecomePresses) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The value 1.0 would press the key by itself; the added command, though not a PTZ one, is
    // what rules that out.
    auto mixed = sensing({1.0});
    mixed->add_commands()->set_mytype(pbc::Command_Type_SERIAL);
    struct Case {
        const char* name;
        std::uint32_t index;
        std::shared_ptr<Base_type> input;
        int sensors_added;
        bool command_added;
    };
    // Index 1 of {0.0, 0.7} reads 0.7 and adds a command, while index 2 is one past the end and
    // adds nothing. NaN compares false with everything, so it isn't above 0. On the press side,
    // two commands holding K give two sensors, and the x beside the first K gives none.
    const Case cases[] = {
        {"two presses of the key", 0, test::make_ptz_presses({{"K", "x"}, {"K"}}), 2, false},
        {"another letter case", 0, test::make_ptz_presses({{"k"}}), 0, false},
        {"value above 0 at the index", 1, sensing({0.0, 0.7}), 0, true},
        {"index beyond the values", 2, sensing({0.0, 0.7}), 0, false},
        {"zero", 0, sensing({0.0}), 0, false},
        {"NaN", 0, sensing({nan}), 0, false},
        {"an INTEGER first sensor", 0, sensing({1.0}, pbs::Sensor_DataType_INTEGER), 0, false},
        {"commands rule out the sensor direction", 0, mixed, 0, false},
        {"nothing to read", 0, std::make_shared<Base_type>(), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Component_runner runner(std::make_shared<Ptz_button_sensor>(), "ps");
        runner.set("element_index_id", c.index).set("button_value", std::string("K")).set("button_ptz_id", std::string("cam-7"));
        ASSERT_TRUE(runner.initialize() && runner.start());
        // Taken before processing, so that the comparison afterwards shows a write into the input.
        const auto before = c.input->SerializePartialAsString();
        ASSERT_TRUE(runner.component().process("input", make_base_type_safe_message(c.input), "src"));
        EXPECT_EQ(c.input->SerializePartialAsString(), before);
        const auto sent = test::sent_messages(runner);
        ASSERT_EQ(sent.size(), 1u);
        const auto got = test::read_base_type(sent[0]);
        ASSERT_EQ(got.sensors_size(), c.input->sensors_size() + c.sensors_added);
        // Visits only the appended sensors. With two presses and no sensor in the input, these are
        // positions 0 and 1.
        for (int i = c.input->sensors_size(); i < got.sensors_size(); ++i) {
            const auto& sensor = got.sensors(i);
            EXPECT_EQ(sensor.structure(), pbs::Sensor_StructureType_SCALAR);
            EXPECT_EQ(sensor.data(), pbs::Sensor_DataType_DOUBLE);
            EXPECT_EQ(sensor.doublevalue_size(), 1);
            EXPECT_EQ(sensor.doublevalue(0), 1.0);
            EXPECT_EQ(sensor.units().unitvalue(), pb::container::v1::units::Unit_UnitType_Normalized);
            EXPECT_FALSE(sensor.has_name());
        }
        ASSERT_EQ(got.commands_size(), c.input->commands_size() + (c.command_added ? 1 : 0));
        if (c.command_added) {
            const auto& command = got.commands(got.commands_size() - 1);
            EXPECT_EQ(command.mytype(), pbc::Command_Type_PTZ);
            const auto& ptz = command.GetExtension(pbc::PTZ::ptzCommand);
            ASSERT_EQ(ptz.buttonidpressed_size(), 1);
            EXPECT_EQ(ptz.buttonidpressed(0), "K");
            EXPECT_EQ(ptz.id(), "cam-7");
        }
    }
}

TEST(PtzButtonSensor, EmptyIdsAndTheFirstUseLine) {
    tavin::test::Log_capture capture;
    Component_runner runner(std::make_shared<Ptz_button_sensor>(), "ps");
    // No property is set, so the defaults apply: the press carries an empty key, and the id stays
    // unset instead of being set to an empty text.
    ASSERT_TRUE(runner.initialize() && runner.start());
    const std::string line = "PTZ Button Sensor 'ps' has functioned for the first time.";
    ASSERT_TRUE(runner.component().process("input", make_base_type_safe_message(sensing({1.0})), "src"));
    const auto got = test::read_base_type(test::sent_messages(runner).at(0));
    const auto& ptz = got.commands(0).GetExtension(pbc::PTZ::ptzCommand);
    EXPECT_FALSE(ptz.has_id());
    EXPECT_EQ(ptz.buttonidpressed(0), "");
    EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Debug, line));
    ASSERT_TRUE(runner.stop() && runner.start());
    // This message has nothing to translate, yet the line is expected again: it belongs to the
    // first message after a start, not to the first translation.
    runner.component().process("input", make_base_type_safe_message(std::make_shared<Base_type>()), "src");
    std::size_t lines = 0;
    for (const auto& record : capture.records()) lines += record.text == line;
    EXPECT_EQ(lines, 2u);
}

TEST(PtzButtonSensor, AnIndexBeyondTheSignedRangeFailsTheMessage) {
    Component_runner runner(std::make_shared<Ptz_button_sensor>(), "ps");
    // 2147483648 is one above the largest signed 32-bit value. Initialize and start still succeed
    // with it; the failure comes only when a message makes the component read a sensor value.
    runner.set("element_index_id", std::uint32_t{2147483648u});
    ASSERT_TRUE(runner.initialize() && runner.start());
    EXPECT_FALSE(runner.component().process("input", make_base_type_safe_message(sensing({1.0})), "src"));
    EXPECT_TRUE(test::sent_messages(runner).empty());
    // Not consulted for a press.
    EXPECT_TRUE(runner.component().process("input", make_base_type_safe_message(test::make_ptz_presses({{""}})), "src"));
}

} // namespace
} // namespace tavin::cmp::msg
