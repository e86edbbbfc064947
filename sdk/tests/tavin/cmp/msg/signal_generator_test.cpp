/*
 * Checks the sine values that Signal_generator sends, A sin(2 pi f t + L), with t counted from the
 * start of the component. A test hands in a clock it can move, sets properties before initialize()
 * and start(), then calls process() once per wanted sample. The runner collects what is sent, and
 * sent_value() picks a sample out by its position, so the order of the process() calls is the
 * order of the indices.
 */
#include "tavin/cmp/msg/signal_generator.h"

#include <atomic>
#include <cstdint>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/command.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;
namespace pbs = pb::container::v1::sensors;

// A clock the test moves by hand, in nanoseconds.
struct Hand_clock {
    // Shared, so that the function handed to the generator and the test work on one counter. It
    // begins at 5 s and not at 0, which makes a sample taken from the raw clock reading differ
    // from one taken from the elapsed time.
    std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(5'000'000'000);
    Signal_generator::Clock clock() const {
        return [now = now] { return now->load(); };
    }
};

Message_ptr tick() { return make_base_type_safe_message(std::make_shared<Base_type>()); }

// The index counts sent messages from the first start on. A message that was not sent makes at()
// throw, which fails the test.
double sent_value(Component_runner& runner, std::size_t index) {
    const auto base_type = test::read_base_type(test::sent_messages(runner).at(index));
    EXPECT_EQ(base_type.sensors_size(), 1);
    return base_type.sensors(0).doublevalue(0);
}

TEST(SignalGenerator, SamplesEqualPythonsSineForTheElapsedTime) {
    Hand_clock clock;
    Component_runner runner(std::make_shared<Signal_generator>(clock.clock()), "sig");
    runner.set("signal_gen_f", 0.37).set("signal_gen_a", 3.5).set("signal_phase", 0.25);
    ASSERT_TRUE(runner.initialize() && runner.start());
    // At 0.37 Hz a period lasts about 2.7027 s, so 2702702703 ns is just past one full turn. The
    // last entry lies more than 45 periods on, where a small error in the frequency or in pi would
    // show.
    const std::int64_t elapsed[] = {0, 1, 250'000'000, 1'000'000'000, 2'702'702'703, 123'456'789'012};
    std::string script = "import math\nfor t in [";
    for (const auto ns : elapsed) {
        clock.now->store(5'000'000'000 + ns);
        ASSERT_TRUE(runner.component().process("clk", tick(), "timer"));
        script += std::to_string(ns) + ",";
    }
    // Python prints a float with enough digits to read the same double back, so the text form
    // costs no precision. The comma left after the last number is legal in a Python list.
    script += "]:\n    x = t / 1000000000.0 * 2 * math.pi * 0.37 + 0.25\n    print(math.sin(x) * 3.5)\n";
    int status = -1;
    std::istringstream expected(tavin::test::run_command("/usr/bin/python3 -c '" + script + "'", status));
    ASSERT_EQ(status, 0);
    for (std::size_t i = 0; i < std::size(elapsed); ++i) {
        double want = 0;
        expected >> want;
        // Allows four units in the last place, as the two sides may round differently.
        EXPECT_DOUBLE_EQ(sent_value(runner, i), want) << elapsed[i];
    }
}

TEST(SignalGenerator, SendsOneNamedSensorAndRestartsItsTime) {
    Hand_clock clock;
    Component_runner runner(std::make_shared<Signal_generator>(clock.clock()), "sig");
    runner.set("name_id", "wave").set("units_id", "Normalized").set("signal_gen_f", 0.25);
    ASSERT_TRUE(runner.initialize() && runner.start());
    clock.now->fetch_add(1'000'000'000);  // a quarter period: the crest
    const auto input = tick();
    ASSERT_TRUE(runner.component().process("clk", input, "timer"));
    // One second at 0.25 Hz gives sin(pi / 2) = 1, times the default amplitude of 2.
    EXPECT_DOUBLE_EQ(sent_value(runner, 0), 2.0);
    const auto output = test::sent_messages(runner).at(0);
    EXPECT_NE(output, input);
    const auto base_type = test::read_base_type(output);
    EXPECT_EQ(base_type.sourceid(), "sig");
    EXPECT_EQ(base_type.coordinates_size(), 1);
    const auto& sensor = base_type.sensors(0);
    EXPECT_EQ(sensor.name(), "wave");
    EXPECT_EQ(sensor.units().unitvalue(), pb::container::v1::units::Unit_UnitType_Normalized);
    EXPECT_EQ(sensor.structure(), pbs::Sensor_StructureType_SCALAR);
    EXPECT_EQ(sensor.data(), pbs::Sensor_DataType_DOUBLE);
    EXPECT_EQ(std::vector<int>(sensor.dimension().begin(), sensor.dimension().end()), std::vector<int>{1});

    // A restart sets t back to 0; the phase defaults to 0, so sin(0).
    ASSERT_TRUE(runner.stop() && runner.start());
    // The hand clock still stands one second past its first reading, so a zero here can only come
    // from a new reference time taken at the start.
    ASSERT_TRUE(runner.component().process("clk", tick(), "timer"));
    EXPECT_EQ(sent_value(runner, 1), 0.0);
}

TEST(SignalGenerator, DefaultsAndAConstantSignalAtZeroFrequency) {
    Signal_generator generator;
    const auto& access = generator.get_property_access();
    EXPECT_EQ(access.get_property("name_id")->get_values(), Property_values{std::string("sinusoid")});
    EXPECT_EQ(access.get_property("units_id")->get_values(), Property_values{std::string("m")});
    EXPECT_EQ(access.get_property("signal_gen_f")->get_values(), Property_values{0.1});
    EXPECT_EQ(access.get_property("signal_gen_a")->get_values(), Property_values{2.0});
    EXPECT_EQ(access.get_property("signal_phase")->get_values(), Property_values{0.0});
    // With f = 0 every sample is A sin(L), whatever the time.
    Component_runner runner(std::make_shared<Signal_generator>(), "sig");
    // This runner uses the generator's default clock, which is harmless because the time is
    // multiplied by 0: the sample is 2 sin(0.5), about 0.959.
    runner.set("signal_gen_f", 0.0).set("signal_phase", 0.5);
    ASSERT_TRUE(runner.initialize() && runner.start());
    ASSERT_TRUE(runner.component().process("clk", tick(), "timer"));
    EXPECT_DOUBLE_EQ(sent_value(runner, 0), 2.0 * std::sin(0.5));
}

} // namespace
} // namespace tavin::cmp::msg
