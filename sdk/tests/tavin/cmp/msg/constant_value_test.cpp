/*
 * Checks that Constant_value parses its configured text into a sensor of the chosen type and sends
 * that sensor for each message arriving on "clk". The text and type are set before initialize(),
 * which fails if the text does not convert; after start(), each trigger yields one message. The
 * cases read the sensor back through sent_sensor() and compare the repeated field that belongs to
 * the type.
 */
#include "tavin/cmp/msg/constant_value.h"

#include <functional>

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/data_type_bijection.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;
namespace pbs = pb::container::v1::sensors;

// Returns a copy, since the decoded message is local to this function. at() throws if fewer
// messages were sent than the index asks for.
pbs::Sensor sent_sensor(Component_runner& runner, std::size_t index = 0) {
    const auto base_type = test::read_base_type(test::sent_messages(runner).at(index));
    EXPECT_EQ(base_type.sensors_size(), 1);
    EXPECT_EQ(base_type.sourceid(), "cv");
    return base_type.sensors(0);
}

// The message carries no sensors at all: its arrival is enough to make the component send.
Message_ptr trigger() { return make_base_type_safe_message(std::make_shared<Base_type>()); }

TEST(ConstantValue, DefaultsSendOneEmptyText) {
    Component_runner runner(std::make_shared<Constant_value>(), "cv");
    ASSERT_TRUE(runner.initialize() && runner.start());
    const auto input = trigger();
    ASSERT_TRUE(runner.component().process("clk", input, "t"));
    ASSERT_TRUE(runner.component().process("clk", trigger(), "t"));
    ASSERT_EQ(test::sent_messages(runner).size(), 2u);
    // The component sends a message of its own and does not forward the trigger.
    EXPECT_NE(test::sent_messages(runner)[0], input);
    const auto sensor = sent_sensor(runner);
    EXPECT_EQ(sensor.name(), "Constant value");
    EXPECT_EQ(sensor.units().unitvalue(), pb::container::v1::units::Unit_UnitType_m);
    EXPECT_EQ(sensor.data(), pbs::Sensor_DataType_STRING);
    EXPECT_EQ(sensor.structure(), pbs::Sensor_StructureType_SCALAR);
    EXPECT_EQ(std::vector<int>(sensor.dimension().begin(), sensor.dimension().end()), std::vector<int>{1});
    // This has to stop the test on a mismatch, because the next line reads element 0. An empty
    // text still counts as one value, not as an empty list.
    ASSERT_EQ(sensor.strvalue_size(), 1);
    EXPECT_EQ(sensor.strvalue(0), "");
    // Equal serialised bytes show that sending leaves the constant unchanged and adds nothing from
    // one trigger to the next.
    EXPECT_EQ(sent_sensor(runner, 1).SerializeAsString(), sensor.SerializeAsString());
}

TEST(ConstantValue, ConvertsTheTextToTheChosenType) {
    struct Case {
        const char* value;
        const char* type;
        // Each data type fills a different repeated field, so every case brings its own
        // comparison.
        std::function<void(const pbs::Sensor&)> check;
    };
    const auto ints = [](const pbs::Sensor& s) { return std::vector<int>(s.intvalue().begin(), s.intvalue().end()); };
    // A comma separates values: "1,2,3" becomes a VECTOR with dimension {3}, whereas a single
    // value is a SCALAR with dimension {1}, as the default case shows. The integer cases also
    // reach the ends of their ranges: -2147483648 is the smallest 32-bit signed value, 4294967295
    // is 2^32 - 1 and 18446744073709551615 is 2^64 - 1.
    const Case cases[] = {
        {"3", "INTEGER", [&](const pbs::Sensor& s) { EXPECT_EQ(ints(s), std::vector<int>{3}); }},
        {"1,2,3", "INTEGER",
         [&](const pbs::Sensor& s) {
             EXPECT_EQ(ints(s), (std::vector<int>{1, 2, 3}));
             EXPECT_EQ(s.structure(), pbs::Sensor_StructureType_VECTOR);
             EXPECT_EQ(std::vector<int>(s.dimension().begin(), s.dimension().end()), std::vector<int>{3});
         }},
        {"-2147483648", "INTEGER", [&](const pbs::Sensor& s) { EXPECT_EQ(ints(s), std::vector<int>{INT32_MIN}); }},
        {"2.5", "DOUBLE", [](const pbs::Sensor& s) { EXPECT_EQ(s.doublevalue(0), 2.5); }},
        {"0.1", "FLOAT", [](const pbs::Sensor& s) { EXPECT_EQ(s.floatvalue(0), 0.1f); }},
        {"-9000000000", "LONG", [](const pbs::Sensor& s) { EXPECT_EQ(s.longvalue(0), -9000000000); }},
        {"4294967295", "UNSIGNED_INTEGER", [](const pbs::Sensor& s) { EXPECT_EQ(s.unsignedintvalue(0), 4294967295u); }},
        {"18446744073709551615", "UNSIGNED_LONG",
         [](const pbs::Sensor& s) { EXPECT_EQ(s.unsignedlongvalue(0), 18446744073709551615u); }},
        {"a,b", "STRING",
         [](const pbs::Sensor& s) {
             EXPECT_EQ(std::vector<std::string>(s.strvalue().begin(), s.strvalue().end()),
                       (std::vector<std::string>{"a", "b"}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.type);
        Component_runner runner(std::make_shared<Constant_value>(), "cv");
        runner.set("value_id", std::string(c.value)).set("type_id", std::string(c.type));
        ASSERT_TRUE(runner.initialize() && runner.start());
        ASSERT_TRUE(runner.component().process("clk", trigger(), "t"));
        const auto sensor = sent_sensor(runner);
        EXPECT_EQ(sensor.data(), get_data_type_bijection().from_storage_string(c.type));
        c.check(sensor);
    }
}

TEST(ConstantValue, ATextThatDoesNotConvertFailsInitialisation) {
    struct Case {
        const char* value;
        const char* type;
    };
    // Each text breaks one rule: ".5" is left over after the 1, a leading space is not skipped,
    // "1,,2" has an empty element, an empty text is no number, 2147483648 is one above the largest
    // 32-bit signed value, and unsigned types take no minus sign instead of wrapping round.
    const Case cases[] = {{"1.5", "INTEGER"},          {" 1", "DOUBLE"},          {"1,,2", "LONG"},
                          {"", "INTEGER"},             {"2147483648", "INTEGER"}, {"-1", "UNSIGNED_INTEGER"},
                          {"-1", "UNSIGNED_LONG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.type);
        Component_runner runner(std::make_shared<Constant_value>(), "cv");
        runner.set("value_id", std::string(c.value)).set("type_id", std::string(c.type));
        EXPECT_FALSE(runner.initialize());
    }
}

} // namespace
} // namespace tavin::cmp::msg
