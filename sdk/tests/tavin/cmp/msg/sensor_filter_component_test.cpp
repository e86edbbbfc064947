/*
 * Checks that the filter passes on only the selected sensors, by exact name if a name is set and
 * by index otherwise, and sends nothing when no sensor fits. The expected message is built from
 * the input by keeping the sensor positions a case lists, and is compared as serialized bytes, so
 * fields outside the sensors must survive too.
 */
#include "tavin/cmp/msg/sensor_filter_component.h"

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/log_capture.h"
#include "tavin/cmp/msg/base_type_message.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;

// Sensors named by the texts; an empty text leaves the name unset.
std::shared_ptr<Base_type> with_sensors(std::vector<std::string> names) {
    auto base_type = std::make_shared<Base_type>();
    // Source id and data are there so that losing a field outside the sensors shows in the
    // comparison.
    base_type->set_sourceid("origin");
    base_type->add_data()->set_buffer("payload");
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* sensor = base_type->add_sensors();
        if (!names[i].empty()) sensor->set_name(names[i]);
        // The value is the sensor's position, which tells sensors with equal names apart.
        sensor->add_intvalue(static_cast<int>(i));
    }
    return base_type;
}

TEST(SensorFilterComponent, SelectsByNameOrElseByIndex) {
    struct Case {
        const char* name;
        std::string sensor_name;
        std::uint32_t index;
        std::vector<std::string> sensors;
        std::vector<int> kept;  // positions; none: nothing sent
    };
    // Three sensors have the indexes 0 to 2, so 3 selects nothing. 3000000000 is above 2147483647
    // and must count as past the end too, not wrap to a negative position. The name "t" keeps
    // positions 0 and 2 in their order; with the name "p" the index 0 is ignored and position 1 is
    // kept.
    const std::vector<Case> cases{
        {"index 1", "", 1, {"A", "B", "C"}, {1}},
        {"index past the end", "", 3, {"A", "B", "C"}, {}},
        {"index beyond signed range", "", 3000000000u, {"A", "B", "C"}, {}},
        {"name, in order", "t", 0, {"t", "p", "t", ""}, {0, 2}},
        {"name is exact", "T", 0, {"t", "t "}, {}},
        {"name set, index ignored", "p", 0, {"t", "p"}, {1}},
        {"no sensors", "", 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Component_runner runner(std::make_shared<Sensor_filter_component>(), "sf");
        runner.set("sensor_name_id", c.sensor_name).set("sensor_index_id", c.index);
        ASSERT_TRUE(runner.initialize() && runner.start());
        const auto input = with_sensors(c.sensors);
        const auto message = make_base_type_safe_message(input);
        ASSERT_TRUE(runner.component().process("input", message, "src"));
        const auto outputs = runner.outputs();
        // An empty selection isn't a failure: process has returned true above, and only the output
        // is missing.
        if (c.kept.empty()) {
            EXPECT_TRUE(outputs.empty());
            continue;
        }
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].message->synchronization_timestamp(), message->synchronization_timestamp());
        const auto got = test::read_base_type(outputs[0].message);
        auto want = *input;
        want.clear_sensors();
        for (int k : c.kept) *want.add_sensors() = input->sensors(k);
        EXPECT_EQ(got.SerializeAsString(), want.SerializeAsString()) << got.ShortDebugString();
        EXPECT_EQ(input->sensors_size(), static_cast<int>(c.sensors.size()));  // the input is untouched
    }
}

TEST(SensorFilterComponent, LogsTheFirstSelectionOfEachStart) {
    tavin::test::Log_capture capture;
    Component_runner runner(std::make_shared<Sensor_filter_component>(), "sf");
    ASSERT_TRUE(runner.initialize() && runner.start());
    ASSERT_TRUE(runner.component().process("input", make_base_type_safe_message(with_sensors({})), "src"));
    for (int start = 0; start < 2; ++start) {
        if (start) {
            ASSERT_TRUE(runner.stop() && runner.start());
        }
        // Two messages per start show that only the first one logs: two starts give 2 lines, not
        // 4.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(runner.component().process("input", make_base_type_safe_message(with_sensors({"a"})), "src"));
    }
    const tavin::test::Log_capture::Record line{log::Severity::Debug,
                                                "Sensor filter 'sf' has functioned for the first time since start."};
    std::size_t lines = 0;
    for (const auto& record : capture.records()) lines += record == line;
    EXPECT_EQ(lines, 2u);
}

} // namespace
} // namespace tavin::cmp::msg
