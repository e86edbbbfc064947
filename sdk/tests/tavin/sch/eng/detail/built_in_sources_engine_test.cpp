#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "support/nothing_within.h"
#include "tavin/cmp/msg/system_status_grabber.h"
#include "tavin/cmp/msg/timer_component.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/sch/scheduler_engine.h"

namespace tavin::sch::eng::detail {
namespace {

using namespace std::chrono_literals;

class BuiltInSourcesTest : public test::EngineTest {
protected:
    BuiltInSourcesTest() {
        manager->register_built_in_component(cmp::msg::Timer_component::component_info(),
                                             [] { return std::make_shared<cmp::msg::Timer_component>(); });
        manager->register_built_in_component(cmp::msg::System_status_grabber::component_info(),
                                             [] { return std::make_shared<cmp::msg::System_status_grabber>(); });
    }
};

// Beside the quick sources run slow ones, waiting half a minute between
// messages once their first is out: a stop that waited for a source's
// next turn would take that long, and "promptly" is measured against it.
TEST_F(BuiltInSourcesTest, TimerAndSystemStatusRunInOneEngineAndStopPromptly) {
    test::Pipeline_builder pipeline;
    pipeline.component(1, "clock", "tavin::cmp::msg::Timer_component", {{"interval_duration", "0.05"}})
        .component(2, "status", "tavin::cmp::msg::System_status_grabber",
                   {{"disk_space_measurement_interval", "0.1"},
                    {"disk_space_paths", "/"},
                    {"cpu_usage_measurement_interval", "0.1"},
                    {"cpu_usage_measurement_timestep", "0.05"}})
        .component(3, "slow clock", "tavin::cmp::msg::Timer_component", {{"interval_duration", "30"}})
        .component(4, "slow status", "tavin::cmp::msg::System_status_grabber",
                   {{"disk_space_measurement_interval", "30"},
                    {"disk_space_paths", "/"},
                    {"cpu_usage_measurement_interval", "30"},
                    {"cpu_usage_measurement_timestep", "0.05"}})
        .output(101, "clock_out")
        .output(102, "status_out")
        .output(103, "slow_out")
        .connect(1, 101, "output", "")
        .connect(2, 102, "output-pipe", "")
        .connect(3, 103, "output", "")
        .connect(4, 103, "output-pipe", "");
    const auto engine = make_scheduler_engine(pipeline.get(), false, po::Enable_option::Off,
                                              boost::posix_time::seconds(5), 10);
    ASSERT_NE(engine, nullptr);
    const test::Collector clock(engine->data(), "clock_out");
    const test::Collector status(engine->data(), "status_out");
    const test::Collector slow(engine->data(), "slow_out");

    ASSERT_EQ(engine->start(), 1);
    EXPECT_TRUE(clock.wait_for(3));
    EXPECT_TRUE(status.wait_for(4));
    EXPECT_TRUE(slow.wait_for(3));  // the first of each: all wait for their next turn

    const auto stopping = std::chrono::steady_clock::now();
    engine->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s) << "a stop within a tenth of the slow turn";

    // Deliveries queued before the stop may still land; after them nothing
    // new is produced: the counts come to rest.
    const auto counts = [&] { return std::vector<std::size_t>{clock.count(), status.count(), slow.count()}; };
    bool at_rest = false;
    for (int attempt = 0; attempt < 10 && !at_rest; ++attempt) {
        const auto before = counts();
        at_rest = tavin::test::nothing_within([&] { return counts() != before; });
    }
    EXPECT_TRUE(at_rest) << "still producing after the stop";
    for (const auto& message : clock.messages()) EXPECT_EQ(message->source_instance_id(), "clock");
    for (const auto& message : status.messages()) EXPECT_EQ(message->source_instance_id(), "status");
}

} // namespace
} // namespace tavin::sch::eng::detail
