#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "tavin/cmp/msg/gate_component.h"
#include "tavin/cmp/msg/real_to_logical_component.h"
#include "tavin/cmp/msg/signal_generator.h"
#include "tavin/cmp/msg/timer_component.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/sch/scheduler_engine.h"

namespace tavin::sch::eng::detail {
namespace {

template <typename T>
void register_built_in(cmp::Component_manager& manager) {
    manager.register_built_in_component(T::component_info(), [] { return std::make_shared<T>(); });
}

class BuiltInGateTest : public test::EngineTest {
protected:
    BuiltInGateTest() {
        register_built_in<cmp::msg::Timer_component>(*manager);
        register_built_in<cmp::msg::Real_to_logical_component>(*manager);
        register_built_in<cmp::msg::Gate_component>(*manager);
        register_built_in<cmp::msg::Signal_generator>(*manager);
    }

    // The count of data messages let through a gate that a timed signal
    // generator drives through a threshold (whether it should open: see
    // `run`): with f = 0 the signal is the constant A sin(pi / 2) = A.
    std::size_t passed_by_signal(const char* amplitude, bool opens) {
        test::Pipeline_builder pipeline;
        pipeline
            .component(1, "clock", "tavin::cmp::msg::Timer_component", {{"interval_duration", "0.02"}})
            .component(5, "signal", "tavin::cmp::msg::Signal_generator",
                       {{"signal_gen_f", "0"}, {"signal_gen_a", amplitude}, {"signal_phase", "1.5707963267948966"}})
            .component(2, "logical", "tavin::cmp::msg::Real_to_logical_component", {})
            .component(3, "gate", "tavin::cmp::msg::Gate_component", {{"open_on_start_id", "0"}})
            .component(4, "data", "tavin::cmp::msg::Timer_component", {{"interval_duration", "0.02"}})
            .output(101, "passed")
            .connect(1, 5, "output", "clk")
            .connect(5, 2, "output", "input")
            .connect(2, 3, "output", "control")
            .connect(4, 3, "output", "data")
            .connect(3, 101, "output", "");
        return run(pipeline, opens);
    }

    // A sensor timer with the payload drives the gate through a threshold;
    // a second timer feeds its data pipe. The count of data let through.
    std::size_t passed(const char* payload, bool opens) {
        test::Pipeline_builder pipeline;
        pipeline
            .component(1, "control", "tavin::cmp::msg::Timer_component",
                       {{"interval_duration", "0.02"}, {"output_message_type_id", "sensor"}, {"payload", payload}})
            .component(2, "logical", "tavin::cmp::msg::Real_to_logical_component", {})
            .component(3, "gate", "tavin::cmp::msg::Gate_component", {{"open_on_start_id", "0"}})
            .component(4, "data", "tavin::cmp::msg::Timer_component", {{"interval_duration", "0.02"}})
            .output(101, "passed")
            .connect(1, 2, "output", "input")
            .connect(2, 3, "output", "control")
            .connect(4, 3, "output", "data")
            .connect(3, 101, "output", "");
        return run(pipeline, opens);
    }

    // Also taps the gate's control and data. An opening gate runs until 3
    // messages passed; a shut one until it has had 3 controls and 6 data
    // messages, the sentinel that a wrongly open gate would have let some
    // through by then.
    std::size_t run(test::Pipeline_builder& pipeline, bool opens) {
        pipeline.output(102, "controls seen").output(103, "data seen").connect(2, 102, "output", "").connect(4, 103, "output", "");
        const auto engine = make_scheduler_engine(pipeline.get(), false, po::Enable_option::Off,
                                                  boost::posix_time::seconds(5), 10);
        EXPECT_NE(engine, nullptr);
        if (!engine) return 0;
        const test::Collector out(engine->data(), "passed");
        const test::Collector controls(engine->data(), "controls seen");
        const test::Collector data(engine->data(), "data seen");
        EXPECT_EQ(engine->start(), 1);
        if (opens) {
            EXPECT_TRUE(out.wait_for(3));
        } else {
            EXPECT_TRUE(controls.wait_for(3));
            EXPECT_TRUE(data.wait_for(6));
        }
        engine->stop();
        for (const auto& message : out.messages()) EXPECT_EQ(message->source_instance_id(), "data");
        return out.count();
    }
};

TEST_F(BuiltInGateTest, ThresholdedTimerOpensTheGateAndZeroKeepsItShut) {
    EXPECT_GE(passed("1", true), 3u);
    EXPECT_EQ(passed("0", false), 0u);
}

TEST_F(BuiltInGateTest, SignalGeneratorAboveTheThresholdOpensTheGate) {
    EXPECT_GE(passed_by_signal("1", true), 3u);
    EXPECT_EQ(passed_by_signal("-1", false), 0u);
}

} // namespace
} // namespace tavin::sch::eng::detail
