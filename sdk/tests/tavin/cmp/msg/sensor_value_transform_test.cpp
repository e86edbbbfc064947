/*
 * Checks three components that rewrite sensor values: a logical not, a negation and a comparison
 * with a threshold. A shared runner sends a one-sensor message through a fresh component and
 * compares the output with the input after the case's expected change, so a case states only what
 * differs. The remaining tests cover a threshold set as a property, messages without sensors, the
 * log line after each start, and parallel calls to one component.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/log_capture.h"
#include "tavin/cmp/msg/inverter_component.h"
#include "tavin/cmp/msg/not_component.h"
#include "tavin/cmp/msg/real_to_logical_component.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;
namespace pbs = pb::container::v1::sensors;
namespace pbu = pb::container::v1::units;
using Sensor = pbs::Sensor;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
// The smallest positive integer that a double can't hold. A negation that went through double
// would lose its last bit.
constexpr std::int64_t two_53_plus_1 = (std::int64_t{1} << 53) + 1;

// One sensor in, one sensor out.
struct Transform_case {
    const char* name;
    // Applied to a sensor that already has a name, so a lost name would show in the comparison.
    std::function<void(Sensor&)> input;
    std::function<void(Sensor&)> expected;  // applied to a copy of the input
    // True where the component has changed a value, since only then is its first-use line
    // expected.
    bool logs;
};

// Builds a new sensor on each call, so the expected result and the check of the untouched input
// don't depend on the object the component was given.
Sensor make(const std::function<void(Sensor&)>& fill) {
    Sensor sensor;
    sensor.set_name("s");
    fill(sensor);
    return sensor;
}

// Bitwise, so that -0.0 differs from 0.0; any NaN matches a NaN.
bool same_doubles(const Sensor& a, const Sensor& b) {
    // The sizes come first because the loop uses the index of one list on both.
    if (a.doublevalue_size() != b.doublevalue_size()) return false;
    // A plain == would get both special cases the other way round: it takes -0.0 for 0.0 and finds
    // no NaN equal to another.
    for (int i = 0; i < a.doublevalue_size(); ++i)
        if (std::isnan(a.doublevalue(i)) ? !std::isnan(b.doublevalue(i))
                                         : std::bit_cast<std::uint64_t>(a.doublevalue(i)) !=
                                               std::bit_cast<std::uint64_t>(b.doublevalue(i)))
            return false;
    return true;
}

// Takes a factory because each case needs its own component. The line is logged once per start, so
// with a shared component only the first case that changes something would log.
void run_cases(const std::function<std::shared_ptr<Component>()>& make_component, const std::string& input_pipe,
               const std::string& line, const std::vector<Transform_case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tavin::test::Log_capture capture;
        Component_runner runner(make_component(), "t1");
        // A failing ASSERT returns from this function, not from the calling test: the cases after
        // it are skipped and the test goes on behind the call.
        ASSERT_TRUE(runner.initialize() && runner.start());
        auto base_type = std::make_shared<Base_type>();
        *base_type->add_sensors() = make(c.input);
        const auto input = make_base_type_safe_message(base_type);
        ASSERT_TRUE(runner.component().process(input_pipe, input, "src"));
        const auto outputs = runner.outputs();
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].pipe, "output");
        // A new message is expected even in the cases where the sensor stays as it was.
        EXPECT_NE(outputs[0].message, input);
        EXPECT_EQ(outputs[0].message->synchronization_timestamp(), input->synchronization_timestamp());
        const auto got = test::read_base_type(outputs[0].message);
        ASSERT_EQ(got.sensors_size(), 1);
        auto want = make(c.input);
        c.expected(want);
        EXPECT_TRUE(same_doubles(got.sensors(0), want)) << got.sensors(0).DebugString();
        // The doubles have been compared above with their own rule for NaN, whose bits may differ.
        // They are removed from both copies, so that the other fields can be compared as bytes.
        auto got_rest = got.sensors(0), want_rest = want;
        got_rest.clear_doublevalue();
        want_rest.clear_doublevalue();
        EXPECT_EQ(got_rest.SerializeAsString(), want_rest.SerializeAsString()) << got_rest.DebugString();
        EXPECT_EQ(tavin::test::logged(capture, log::Severity::Debug, line), c.logs);
        // The input is left as it was.
        EXPECT_EQ(base_type->sensors(0).SerializeAsString(), make(c.input).SerializeAsString());
    }
}

// Returns a function that fills a sensor. It clears the double list first, so it serves for an
// empty input sensor and also for an expected one that starts as a copy of the input. With
// declared false the data type stays as it is.
auto doubles(std::vector<double> values, bool declared = true) {
    return [=](Sensor& s) {
        if (declared) s.set_data(pbs::Sensor_DataType_DOUBLE);
        s.clear_doublevalue();
        for (double v : values) s.add_doublevalue(v);
    };
}
auto unchanged = [](Sensor&) {};

TEST(NotComponent, NegatesDeclaredDoublesOnly) {
    // The result is 0.0 for a value above zero, however small, and 1.0 otherwise: 2.5 and 1e-300
    // give 0.0, while 0.0, -1.0 and NaN give 1.0.
    run_cases([] { return std::make_shared<Not_component>(); }, "control",
              "Not 't1' has anything done for the first time since start.",
              {
                  {"doubles", doubles({2.5, 0.0, -1.0, nan, 1e-300}), doubles({0.0, 1.0, 1.0, 1.0, 0.0}), true},
                  {"integers",
                   [](Sensor& s) {
                       // The declared type decides, not which lists are filled: with INTEGER
                       // declared, even the 2.0 in the double list stays.
                       s.set_data(pbs::Sensor_DataType_INTEGER);
                       s.add_intvalue(5);
                       s.add_doublevalue(2.0);
                   },
                   unchanged, false},
                  {"undeclared doubles", doubles({2.0}, false), unchanged, false},
                  {"no values", doubles({}), unchanged, false},
              });
}

TEST(InverterComponent, NegatesExactlyInEachType) {
    // No case here declares a data type, and the numbers are negated all the same. This component
    // goes by the lists that hold values, where the other two need the declaration.
    run_cases([] { return std::make_shared<Inverter_component>(); }, "input",
              "Inverter 't1' has inverted for the first time since start.",
              {
                  {"ints",
                   [](Sensor& s) {
                       for (auto v : {25, -19, 0, i32_min, i32_max}) s.add_intvalue(v);
                   },
                   [](Sensor& s) {
                       s.clear_intvalue();
                       // The negative of -2147483648 would be 2147483648, one too many for the
                       // type, so the result is held at 2147483647. The largest value becomes
                       // -2147483647 and needs no limit.
                       for (auto v : {-25, 19, 0, i32_max, -i32_max}) s.add_intvalue(v);
                   },
                   true},
                  {"longs",
                   [](Sensor& s) {
                       for (auto v : {two_53_plus_1, i64_min, i64_max}) s.add_longvalue(v);
                   },
                   [](Sensor& s) {
                       s.clear_longvalue();
                       // The first value must come out as -9007199254740993; by way of double it
                       // would end in 2. The smallest long is held at the largest one, as with the
                       // ints.
                       for (auto v : {-two_53_plus_1, i64_max, -i64_max}) s.add_longvalue(v);
                   },
                   true},
                  {"doubles without rounding", doubles({2.4, 1.5, -1.5, 0.0, inf, nan}, false),
                   doubles({-2.4, -1.5, 1.5, -0.0, -inf, nan}, false), true},
                  {"floats",
                   [](Sensor& s) {
                       // Negating a float only flips its sign, so even the largest one stays in
                       // range.
                       for (float v : {2.4f, -3.5f, std::numeric_limits<float>::max()}) s.add_floatvalue(v);
                   },
                   [](Sensor& s) {
                       s.clear_floatvalue();
                       for (float v : {-2.4f, 3.5f, -std::numeric_limits<float>::max()}) s.add_floatvalue(v);
                   },
                   true},
                  {"unsigned and text stay",
                   [](Sensor& s) {
                       // Unsigned lists can't hold a negative result, and text isn't parsed even
                       // if it reads like a number. So nothing changes and no line is logged.
                       s.add_unsignedintvalue(7);
                       s.add_unsignedlongvalue(8);
                       s.add_strvalue("-1");
                   },
                   unchanged, false},
              });
}

TEST(RealToLogicalComponent, ComparesWithTheThreshold) {
    // The marks of a converted sensor: its type becomes DOUBLE and its unit Normalized, whatever
    // the input declared.
    const auto normalized = [](Sensor& s) {
        s.set_data(pbs::Sensor_DataType_DOUBLE);
        s.mutable_units()->set_unitvalue(pbu::Unit_UnitType_Normalized);
    };
    // The default threshold applies here. 0.5 gives 0.0 and 0.6 gives 1.0, so a value has to lie
    // above it; NaN fails the comparison and gives 0.0.
    run_cases([] { return std::make_shared<Real_to_logical_component>(); }, "input",
              "Real_to_logical 't1' has functioned for the first time since start.",
              {
                  {"doubles", doubles({0.5, 0.6, nan}),
                   [&](Sensor& s) {
                       doubles({0.0, 1.0, 0.0})(s);
                       normalized(s);
                   },
                   true},
                  {"integers after existing doubles",
                   [](Sensor& s) {
                       s.set_data(pbs::Sensor_DataType_INTEGER);
                       s.mutable_units()->set_unitvalue(pbu::Unit_UnitType_m_sec);
                       // This double is in the list before the conversion and isn't of the
                       // declared type. The results are appended behind it: 7.0 with the integers
                       // 0, 1, 2 gives {7.0, 0.0, 1.0, 1.0}, and the integer list ends up empty.
                       s.add_doublevalue(7.0);
                       for (auto v : {0, 1, 2}) s.add_intvalue(v);
                   },
                   [&](Sensor& s) {
                       s.clear_intvalue();
                       doubles({7.0, 0.0, 1.0, 1.0}, false)(s);
                       normalized(s);
                   },
                   true},
                  {"floats",
                   [](Sensor& s) {
                       s.set_data(pbs::Sensor_DataType_FLOAT);
                       // 0.5 and 0.75 are exact in binary, so comparing them as float or as double
                       // gives the same answer.
                       s.add_floatvalue(0.5f);
                       s.add_floatvalue(0.75f);
                   },
                   [&](Sensor& s) {
                       s.clear_floatvalue();
                       doubles({0.0, 1.0})(s);
                       normalized(s);
                   },
                   true},
                  {"longs and unsigned",
                   [](Sensor& s) {
                       s.set_data(pbs::Sensor_DataType_UNSIGNED_LONG);
                       s.add_unsignedlongvalue(0);
                       // Read as a signed number this value would be -1 and fall below the
                       // threshold. It has to give 1.0.
                       s.add_unsignedlongvalue(std::numeric_limits<std::uint64_t>::max());
                       s.add_longvalue(5);  // not the declared list: stays
                   },
                   [&](Sensor& s) {
                       s.clear_unsignedlongvalue();
                       doubles({0.0, 1.0})(s);
                       normalized(s);
                   },
                   true},
                  {"string",
                   [](Sensor& s) {
                       s.set_data(pbs::Sensor_DataType_STRING);
                       s.add_strvalue("1");
                   },
                   unchanged, false},
                  {"empty integers keep their type",
                   [](Sensor& s) { s.set_data(pbs::Sensor_DataType_INTEGER); }, unchanged, false},
                  {"undeclared", doubles({2.0}, false), unchanged, false},
              });
}

TEST(RealToLogicalComponent, ThresholdIsReadAtInitialisation) {
    Component_runner runner(std::make_shared<Real_to_logical_component>());
    // Set before initialize, where it is read. -1.0 equals the threshold and gives 0.0, while -0.5
    // lies above it and gives 1.0; with the default threshold both would give 0.0.
    runner.set("threshold_id", -1.0);
    ASSERT_TRUE(runner.initialize() && runner.start());
    auto base_type = std::make_shared<Base_type>();
    doubles({-1.0, -0.5})(*base_type->add_sensors());
    ASSERT_TRUE(runner.component().process("input", make_base_type_safe_message(base_type), "src"));
    const auto got = test::read_base_type(runner.wait_for(1).at(0).message);
    EXPECT_EQ(got.sensors(0).doublevalue(0), 0.0);
    EXPECT_EQ(got.sensors(0).doublevalue(1), 1.0);
}

TEST(SensorValueTransform, SendsMessagesWithoutSensorsAndLogsAgainAfterARestart) {
    // Each factory is paired with its input pipe, because the first component listens on "control"
    // and the others on "input".
    const std::vector<std::pair<std::function<std::shared_ptr<Component>()>, std::string>> components{
        {[] { return std::make_shared<Not_component>(); }, "control"},
        {[] { return std::make_shared<Inverter_component>(); }, "input"},
        {[] { return std::make_shared<Real_to_logical_component>(); }, "input"},
    };
    for (const auto& [make_component, pipe] : components) {
        tavin::test::Log_capture capture;
        Component_runner runner(make_component(), "t1");
        ASSERT_TRUE(runner.initialize() && runner.start());
        auto empty = std::make_shared<Base_type>();
        // The source id marks this message, so the first output can be recognised at the end.
        empty->set_sourceid("origin");
        ASSERT_TRUE(runner.component().process(pipe, make_base_type_safe_message(empty), "src"));
        auto values = std::make_shared<Base_type>();
        // A declared double of 1.0 is changed by all three components: it is above zero, has a
        // negative and exceeds the default threshold.
        doubles({1.0})(*values->add_sensors());
        // The message without sensors has been processed by now and must not have used up the
        // first-use line.
        EXPECT_TRUE(capture.records().empty());
        for (int start = 0; start < 2; ++start) {
            if (start) {
                ASSERT_TRUE(runner.stop() && runner.start());
            }
            for (int i = 0; i < 2; ++i)
                ASSERT_TRUE(runner.component().process(pipe, make_base_type_safe_message(values), "src"));
        }
        EXPECT_EQ(test::read_base_type(runner.outputs().at(0).message).sourceid(), "origin");
        std::size_t debug_lines = 0;
        // Counted by severity, since each component words its line differently. Two messages in
        // each of two starts must give 2 lines.
        for (const auto& record : capture.records()) debug_lines += record.severity == log::Severity::Debug;
        EXPECT_EQ(debug_lines, 2u) << runner.component().get_component_info().class_name();
    }
}

TEST(SensorValueTransform, ProcessesParallelDeliveries) {
    Component_runner runner(std::make_shared<Inverter_component>());
    ASSERT_TRUE(runner.initialize() && runner.start());
    auto base_type = std::make_shared<Base_type>();
    auto* sensor = base_type->add_sensors();
    for (int i = 0; i < 64; ++i) sensor->add_intvalue(i);
    // All threads send this one message, so the component has to read it without changing it.
    const auto input = make_base_type_safe_message(base_type);
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) EXPECT_TRUE(runner.component().process("input", input, "src"));
        });
    // Destroying a jthread joins it, so this waits until the 4 threads have made their 50 calls
    // each, which gives the 200 outputs expected next.
    threads.clear();
    const auto outputs = runner.wait_for(200);
    ASSERT_EQ(outputs.size(), 200u);
    // The last value is checked in each output. If the shared input were negated in place, the
    // sign would flip from call to call and some outputs would hold 63.
    for (const auto& output : outputs) EXPECT_EQ(test::read_base_type(output.message).sensors(0).intvalue(63), -63);
}

} // namespace
} // namespace tavin::cmp::msg
