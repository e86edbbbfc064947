/*
 * Checks Timer_component, which sends messages by itself from start() to stop(): its description
 * and properties, its pace, the content of each output type and the settings it refuses. Timing
 * tests take the steady clock just before start() and compare it with the arrival time stored in
 * each output. Outputs add up over restarts of one runner, so later ones are found by their index.
 * Bounds are kept wide where a loaded machine could delay a delivery.
 */
#include "tavin/cmp/msg/timer_component.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/log_capture.h"
#include "support/nothing_within.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/cmp/property.h"

namespace tavin::cmp::msg {
namespace {

using namespace std::chrono_literals;
using test::Component_runner;
using test::read_base_type;
namespace pbs = pb::container::v1::sensors;

// The ids that come ahead of the timer's own in the property order.
const std::vector<std::string> common_ids{"instance_id", "component_start_failure_handling", "user_data"};

// Negative if the second time lies before the first.
double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

TEST(TimerComponent, DescribesItselfAsAnAutonomousDebugSource) {
    const auto& info = Timer_component::component_info();
    EXPECT_EQ(info.class_name(), "tavin::cmp::msg::Timer_component");
    EXPECT_TRUE(info.input_pipes().empty());
    ASSERT_EQ(info.output_pipes().size(), 1u);
    const auto& output = info.output_pipes().at("output");
    EXPECT_EQ(output.display_name.text, "Output");
    EXPECT_EQ(output.description.text, "Message of the specified 'Output Message Type' containing 'Payload'.");
    EXPECT_TRUE(output.message_types.contains("empty"));
    EXPECT_TRUE(output.message_types.contains("base_type_safe"));
    EXPECT_FALSE(output.message_types.contains("any"));
    EXPECT_EQ(info.processing_mode(), Processing_mode::Autonomous);
    EXPECT_EQ(info.display_name().text, "Timer");
    ASSERT_EQ(info.keywords().size(), 1u);
    EXPECT_EQ(info.keywords()[0], get_debug_keyword());
    EXPECT_EQ(info.icon(), icons::make_timer_icon());

    Timer_component timer;
    // Compares addresses: the instance hands out the one shared description, not a copy of it.
    EXPECT_EQ(&timer.get_component_info(), &info);
    auto ids = common_ids;
    ids.insert(ids.end(), {"interval_duration", "output_message_type_id", "payload", "offset_duration"});
    EXPECT_EQ(timer.get_property_access().get_property_ids(), ids);

    const auto& access = timer.get_property_access();
    const auto interval = access.get_property("interval_duration");
    EXPECT_EQ(interval->display_name().text, "Interval Duration");
    EXPECT_EQ(interval->description().text, "The duration in seconds between sending two messages.");
    EXPECT_EQ(interval->get_values(), Property_values{0.25});

    const auto type = access.get_property("output_message_type_id");
    EXPECT_EQ(type->display_name().text, "Output Message Type");
    EXPECT_EQ(type->description().text, "The type of output message.");
    EXPECT_EQ(type->get_values(), Property_values{std::string("base_type_safe")});
    ASSERT_TRUE(type->allowed_values());
    std::vector<std::string> allowed;
    for (const auto& entry : *type->allowed_values()) allowed.push_back(std::get<std::string>(entry.value));
    EXPECT_EQ(allowed, (std::vector<std::string>{"base_type_safe", "sensor", "empty"}));
    // get_timer_message_types() has to give the same ids in the same order as the property allows.
    EXPECT_EQ(allowed, get_timer_message_types());

    const auto payload = access.get_property("payload");
    EXPECT_EQ(payload->display_name().text, "Payload");
    EXPECT_EQ(payload->description().text,
              "The values that are added to the output message.\n"
              "When outputting an 'empty' message 'Payload' is ignored.\n"
              "When outputting a 'base_type_safe' message 'Payload' is the size of its arbitrary data buffer.\n"
              "When outputting a 'sensor' message it adds a sensor with a single double value equal to 'Payload'.");
    // Typed as an unsigned 32-bit number; the range tests further down depend on that.
    EXPECT_EQ(payload->get_values(), Property_values{std::uint32_t{0}});

    const auto offset = access.get_property("offset_duration");
    EXPECT_EQ(offset->display_name().text, "Offset Duration");
    EXPECT_EQ(offset->description().text, "The duration in seconds before sending the first message.");
    EXPECT_EQ(offset->get_values(), Property_values{0.0});
}

TEST(TimerComponent, SendsAtOnceThenOncePerInterval) {
    Component_runner runner(std::make_shared<Timer_component>(), "clock");
    // "At once" is measured against the slow alternative, "after one
    // interval": an interval of a second leaves half of it for a loaded
    // machine or a sanitizer.
    runner.set("interval_duration", 1.0);
    ASSERT_TRUE(runner.initialize());
    // Taken after initialize(), so that the time spent there does not count as delay of the first
    // message.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(runner.start());
    const auto outputs = runner.wait_for(3);
    ASSERT_TRUE(runner.stop());
    ASSERT_GE(outputs.size(), 3u);

    EXPECT_LT(seconds_between(started, outputs[0].arrived), 0.5);
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        // A little under the interval of 1 s, because arrival times are compared: if one output is
        // delivered late and the next on time, the gap between them shrinks.
        EXPECT_GE(seconds_between(outputs[i - 1].arrived, outputs[i].arrived), 0.9);
    }
    for (const auto& output : outputs) {
        EXPECT_EQ(output.pipe, "output");
        EXPECT_EQ(output.message->source_instance_id(), "clock");
        const auto base_type = read_base_type(output.message);
        EXPECT_EQ(base_type.sourceid(), "clock");
        // The default payload of 0 adds no data item at all, rather than an item with an empty
        // buffer.
        EXPECT_EQ(base_type.data_size(), 0);
        EXPECT_EQ(base_type.sensors_size(), 0);
        ASSERT_EQ(base_type.coordinates_size(), 1);  // the creation time
    }
    // Nothing after the stop.
    const auto count = runner.outputs().size();
    // The condition turns true as soon as one more output arrives than was counted after the stop.
    EXPECT_TRUE(tavin::test::nothing_within([&] { return runner.outputs().size() != count; }));
}

TEST(TimerComponent, MessageOfEachOutputType) {
    {
        Component_runner runner(std::make_shared<Timer_component>());
        runner.set("payload", std::uint32_t{5});
        ASSERT_TRUE(runner.initialize() && runner.start());
        const auto base_type = read_base_type(runner.wait_for(1).at(0).message);
        ASSERT_EQ(base_type.data_size(), 1);
        // The payload is the number of bytes: 5 gives five times the letter d.
        EXPECT_EQ(base_type.data(0).buffer(), "ddddd");
        ASSERT_EQ(base_type.data(0).streamindices_size(), 1);
        EXPECT_EQ(base_type.data(0).streamindices(0), "");
    }
    {
        Component_runner runner(std::make_shared<Timer_component>());
        runner.set("output_message_type_id", std::string("sensor")).set("payload", std::uint32_t{7});
        ASSERT_TRUE(runner.initialize() && runner.start());
        const auto base_type = read_base_type(runner.wait_for(1).at(0).message);
        // The payload goes out twice, as a double and as an integer, so 7 is expected as 7.0 in
        // the first sensor and as 7 in the second.
        ASSERT_EQ(base_type.sensors_size(), 2);
        const auto& real = base_type.sensors(0);
        EXPECT_EQ(real.name(), "timer_sensor_double");
        EXPECT_EQ(real.units().unitvalue(), pb::container::v1::units::Unit_UnitType_Unknown);
        EXPECT_EQ(real.structure(), pbs::Sensor_StructureType_SCALAR);
        EXPECT_EQ(real.data(), pbs::Sensor_DataType_DOUBLE);
        ASSERT_EQ(real.doublevalue_size(), 1);
        EXPECT_EQ(real.doublevalue(0), 7.0);
        ASSERT_EQ(real.dimension_size(), 1);
        EXPECT_EQ(real.dimension(0), 1);
        const auto& integer = base_type.sensors(1);
        EXPECT_EQ(integer.name(), "timer_sensor_int");
        EXPECT_EQ(integer.units().unitvalue(), pb::container::v1::units::Unit_UnitType_Unknown);
        EXPECT_EQ(integer.structure(), pbs::Sensor_StructureType_SCALAR);
        EXPECT_EQ(integer.data(), pbs::Sensor_DataType_INTEGER);
        ASSERT_EQ(integer.intvalue_size(), 1);
        EXPECT_EQ(integer.intvalue(0), 7);
        EXPECT_EQ(integer.dimension_size(), 1);
    }
    {
        Component_runner runner(std::make_shared<Timer_component>(), "tick");
        runner.set("output_message_type_id", std::string("empty")).set("payload", std::uint32_t{9});
        ASSERT_TRUE(runner.initialize() && runner.start());
        const auto message = runner.wait_for(1).at(0).message;
        // The type id and the real class are checked separately, since the id alone does not show
        // which class was built.
        EXPECT_EQ(message->get_type_id(), Empty_message::type_id());
        EXPECT_NE(dynamic_cast<const Empty_message*>(message.get()), nullptr);
        EXPECT_EQ(message->source_instance_id(), "tick");
    }
}

TEST(TimerComponent, OffsetIsWaitedOnTheFirstStartOnly) {
    Component_runner runner(std::make_shared<Timer_component>());
    // With 10 s between messages, a second output that arrives soon after the restart must come
    // from the start itself and not from the interval.
    runner.set("interval_duration", 10.0).set("offset_duration", 0.2);
    ASSERT_TRUE(runner.initialize());
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(runner.start());
    auto outputs = runner.wait_for(1);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_GE(seconds_between(started, outputs[0].arrived), 0.2);
    ASSERT_TRUE(runner.stop());

    started = std::chrono::steady_clock::now();
    ASSERT_TRUE(runner.start());
    // The output of the first run is still in the list, so the restart is judged by the second
    // entry.
    outputs = runner.wait_for(2);
    ASSERT_EQ(outputs.size(), 2u);
    // Half the offset of 0.2 s: had the offset been waited for again, this could not hold.
    EXPECT_LT(seconds_between(started, outputs[1].arrived), 0.1);
}

TEST(TimerComponent, DurationsNotAboveZeroMeanNoPause) {
    // NaN compares false with every number, so it has to be covered by asking "is it above zero?";
    // asking "is it zero or less?" would let it through as a real duration.
    for (const double interval : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(interval);
        Component_runner runner(std::make_shared<Timer_component>());
        runner.set("interval_duration", interval)
            .set("offset_duration", -5.0)
            .set("output_message_type_id", std::string("empty"));
        ASSERT_TRUE(runner.initialize());
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(runner.start());
        const auto outputs = runner.wait_for(50);
        ASSERT_GE(outputs.size(), 50u);
        // Against a pause of even 0.1 s, which would take 4.9 s for 49 of
        // them; no tighter, as the sanitizer runs on a loaded machine took
        // 2.3 s for back-to-back outputs.
        EXPECT_LT(seconds_between(started, outputs[49].arrived), 4.0);
    }
}

// The runner is never started here, so even the longest accepted interval costs the test no time.
TEST(TimerComponent, InitialisationFailsForASensorPayloadBeyondSignedRangeOrAnEndlessInterval) {
    struct Case {
        const char* name;
        std::string type;
        std::uint32_t payload;
        double interval;
        bool initializes;
    };
    // The cases come in pairs around a limit. A sensor payload also goes out as a signed integer,
    // so 2147483647 (2^31 - 1) passes and one more fails, while "empty" takes even 4294967295. An
    // interval of 429496729 s is accepted, one second more is not, and infinity fails in the same
    // way.
    const Case cases[] = {
        {"largest signed payload", "sensor", 2147483647u, 0.25, true},
        {"sensor payload beyond", "sensor", 2147483648u, 0.25, false},
        {"data payload beyond", "empty", 4294967295u, 0.25, true},
        {"longest interval", "empty", 0, 429496729.0, true},
        {"interval beyond", "empty", 0, 429496730.0, false},
        {"infinite interval", "empty", 0, std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so an error logged by an earlier case cannot satisfy a
        // later one.
        tavin::test::Log_capture capture;
        // Kept apart from the runner so that the state can be read after the failure.
        const auto timer = std::make_shared<Timer_component>();
        Component_runner runner(timer, "t");
        runner.set("output_message_type_id", c.type).set("payload", c.payload).set("interval_duration", c.interval);
        EXPECT_EQ(runner.initialize(), c.initializes);
        if (!c.initializes) {
            EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Error,
                                            "Timer 't': Exception during initialization: tavin: Cast to failed."));
            // A failed initialization leaves the component in the state it had before, not half
            // set up.
            EXPECT_EQ(timer->get_state(), Component_state::Uninitialized);
        }
    }
}

} // namespace
} // namespace tavin::cmp::msg
