/*
 * Drives a toggle component through a runner and checks what it reports on its three output pipes.
 * The runner is given the component and an instance name; properties are set before initialize and
 * start, messages are then pushed with process, and the recorded outputs are read back in sending
 * order. An input flips the state, and the new state goes out twice: first on "both", then on
 * "high" for 1.0 or on "low" for 0.0.
 */
#include "tavin/cmp/msg/toggle_component.h"

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/log_capture.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/msg/base_type_message.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;
namespace pbs = pb::container::v1::sensors;
namespace pbu = pb::container::v1::units;

// The pipes and values of the reports of one input.
std::vector<std::pair<std::string, double>> reports(const std::vector<test::Output>& outputs) {
    // Needs a sensor with at least one double value in each message, since index 0 is read without
    // a size check.
    std::vector<std::pair<std::string, double>> result;
    for (const auto& output : outputs)
        result.emplace_back(output.pipe, test::read_base_type(output.message).sensors(0).doublevalue(0));
    return result;
}

TEST(ToggleComponent, DescribesItsPipes) {
    const auto& info = Toggle_component::component_info();
    EXPECT_EQ(info.class_name(), "tavin::cmp::msg::Toggle_component");
    EXPECT_EQ(info.processing_mode(), Processing_mode::Sequential);
    EXPECT_TRUE(info.input_pipes().at("control").message_types.contains("any"));
    for (const char* pipe : {"both", "high", "low"})
        EXPECT_TRUE(info.output_pipes().at(pipe).message_types.contains("base_type_safe")) << pipe;
    Toggle_component toggle;
    // The default is true, so the first input reports low. The envelope and restart tests set no
    // property and rely on this.
    EXPECT_EQ(toggle.get_property_access().get_property("start_with_toggle_to_high_id")->get_values(),
              Property_values{true});
}

TEST(ToggleComponent, FlipsOnEveryInputFromTheConfiguredState) {
    using Reports = std::vector<std::pair<std::string, double>>;
    // Two reports follow from one input. Starting high, three inputs take the state from 1 to 0, 1
    // and 0, which gives six reports; starting low, one input takes it from 0 to 1 and gives two.
    const std::vector<std::tuple<const char*, bool, int, Reports>> cases{
        {"default, three inputs", true, 3,
         {{"both", 0.0}, {"low", 0.0}, {"both", 1.0}, {"high", 1.0}, {"both", 0.0}, {"low", 0.0}}},
        {"start low, one input", false, 1, {{"both", 1.0}, {"high", 1.0}}},
    };
    for (const auto& [name, start_high, inputs, expected] : cases) {
        SCOPED_TRACE(name);
        // A new runner for each case keeps the state and the recorded outputs of the case before
        // out of the comparison.
        Component_runner runner(std::make_shared<Toggle_component>(), "t1");
        runner.set("start_with_toggle_to_high_id", start_high);
        ASSERT_TRUE(runner.initialize() && runner.start());
        // Inputs 0 and 2 are base type messages and input 1 is an empty message, so the
        // three-input case mixes types within one run.
        for (int i = 0; i < inputs; ++i) {
            // Any message toggles; its content is never read.
            const Message_ptr input = i % 2 ? Message_ptr(std::make_shared<Empty_message>())
                                            : make_base_type_safe_message(std::make_shared<Base_type>());
            ASSERT_TRUE(runner.component().process("control", input, "src"));
        }
        EXPECT_EQ(reports(runner.outputs()), expected);
    }
}

TEST(ToggleComponent, ReportsOneSharedEnvelopeNamedByTheInstance) {
    Component_runner runner(std::make_shared<Toggle_component>(), "toggle-7");
    ASSERT_TRUE(runner.initialize() && runner.start());
    const auto input = std::make_shared<Empty_message>();
    ASSERT_TRUE(runner.component().process("control", input, "src"));
    const auto outputs = runner.outputs();
    ASSERT_EQ(outputs.size(), 2u);
    const auto& both = dynamic_cast<const Base_type_safe_message&>(*outputs[0].message);
    const auto& low = dynamic_cast<const Base_type_safe_message&>(*outputs[1].message);
    // The pipes get two distinct message objects, yet what they carry compares equal.
    EXPECT_NE(outputs[0].message, outputs[1].message);
    EXPECT_EQ(both.base_type_safe(), low.base_type_safe());
    // The report takes over the input's timestamp, which lets a receiver match it to the input
    // that caused it.
    EXPECT_EQ(outputs[0].message->synchronization_timestamp(), input->synchronization_timestamp());
    const auto report = test::read_base_type(outputs[0].message);
    EXPECT_EQ(report.sourceid(), "toggle-7");
    ASSERT_EQ(report.sensors_size(), 1);
    const auto& sensor = report.sensors(0);
    EXPECT_EQ(sensor.name(), "toggle-7");
    EXPECT_EQ(sensor.units().unitvalue(), pbu::Unit_UnitType_Normalized);
    EXPECT_EQ(sensor.structure(), pbs::Sensor_StructureType_SCALAR);
    EXPECT_EQ(sensor.data(), pbs::Sensor_DataType_DOUBLE);
    EXPECT_EQ(std::vector<int>(sensor.dimension().begin(), sensor.dimension().end()), std::vector<int>{1});
}

TEST(ToggleComponent, RestartResetsTheStateAndTheFirstSwitchLine) {
    tavin::test::Log_capture capture;
    Component_runner runner(std::make_shared<Toggle_component>(), "t1");
    ASSERT_TRUE(runner.initialize() && runner.start());
    const auto input = std::make_shared<Empty_message>();
    ASSERT_TRUE(runner.component().process("control", input, "src"));
    ASSERT_TRUE(runner.component().process("control", input, "src"));
    ASSERT_TRUE(runner.stop() && runner.start());
    ASSERT_TRUE(runner.component().process("control", input, "src"));
    const auto all = reports(runner.outputs());
    // Three inputs make six reports. Indexes 0 to 3 come from the two inputs before the restart,
    // so index 4 is the "both" report of the first input after it.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[4], (std::pair<std::string, double>{"both", 0.0}));  // High again before the input
    const tavin::test::Log_capture::Record line{log::Severity::Debug,
                                                "Toggle 't1' has been switched for the first time since start."};
    std::size_t lines = 0;
    for (const auto& record : capture.records()) lines += record == line;
    // Three inputs leave two lines, because the line is due once per start: the second input of
    // the first run must not log it again.
    EXPECT_EQ(lines, 2u);
}

} // namespace
} // namespace tavin::cmp::msg
