/*
 * Checks the builder that turns a pipeline message and a few options into a running engine object.
 * The synchronous flag and the statistics option together select one of four instantiations of one
 * engine template, which the tests tell apart with a dynamic cast. Bad parameters and pipelines
 * that cannot be built come back as a null pointer, and the captured log or the optional failure
 * string gives the reason. Several tests repeat their checks over all four combinations, because
 * each one is a separate instantiation.
 */
#include "tavin/sch/eng/make_scheduler_engine.h"

#include <limits>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "support/log_capture.h"
#include "tavin/sch/eng/detail/bus_scheduler_engine.h"
#include "tavin/util/bus/executor_message_scheduler.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"

namespace tavin::sch::eng {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using detail::Bus_scheduler_engine;
using po::Enable_option;
namespace pt = boost::posix_time;
using Sync = util::bus::Synchronous_message_scheduler;
using Exec = util::bus::Executor_message_scheduler;
using Counting = bus::back::Statistics_computer;
using Dummy = util::bus::Dummy_statistics_computer;

class MakeSchedulerEngineTest : public test::EngineTest {
protected:
    // The defaults form a call that succeeds, so a test names only what it varies. A default
    // pipeline is built anew for each call and lives until the end of the caller's full
    // expression, which covers the build.
    std::shared_ptr<Scheduler_engine> make(bool synchronous, Enable_option statistics,
                                           pt::time_duration interval = pt::seconds(5), std::uint64_t capacity = 10,
                                           const pb::controlmessages::v1::Pipeline& pipeline = test::relay_line(2).get()) {
        return make_scheduler_engine(pipeline, synchronous, statistics, interval, capacity);
    }
};

// Instantiations with different arguments are unrelated types, so the cast gives null for the
// wrong variant. The raw pointer owns nothing: the caller's shared pointer must outlive its use.
template <typename Engine>
const Engine* as(const std::shared_ptr<Scheduler_engine>& engine) {
    return dynamic_cast<const Engine*>(engine.get());
}

TEST_F(MakeSchedulerEngineTest, ChoosesTheVariantByTheOptions) {
    const auto executor_statistics = make(false, Enable_option::On);
    const auto* e = as<Bus_scheduler_engine<Counting, Exec>>(executor_statistics);
    ASSERT_NE(e, nullptr);
    // The timer connection exists only in the variant that counts; the plain engine below must
    // have none.
    EXPECT_TRUE(e->has_statistics_timer_connection());
    EXPECT_EQ(e->back_bus().statistics_computer().interval(), pt::seconds(5));

    const auto synchronous_plain = make(true, Enable_option::Off);
    const auto* s = as<Bus_scheduler_engine<Dummy, Sync>>(synchronous_plain);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->has_statistics_timer_connection());

    using Synchronous_statistics = Bus_scheduler_engine<Counting, Sync>;
    using Executor_plain = Bus_scheduler_engine<Dummy, Exec>;
    // The engine is a temporary that dies with this statement, so the pointer is only compared
    // with null and not kept.
    EXPECT_NE(as<Synchronous_statistics>(make(true, Enable_option::On, pt::seconds(3))), nullptr);
    EXPECT_NE(as<Executor_plain>(make(false, Enable_option::Off)), nullptr);
    EXPECT_EQ(executor_statistics->data().size(), 4u);

    pb::controlmessages::v1::GetConnectionStatisticsResponseMessage response;
    // Here the return value tells an engine that computes statistics from one with the dummy
    // computer; the records themselves are not looked at.
    EXPECT_TRUE(executor_statistics->connection_statistics(response));
    EXPECT_FALSE(synchronous_plain->connection_statistics(response));
}

TEST_F(MakeSchedulerEngineTest, RefusesBadParametersInEveryVariant) {
    const std::string interval_line = "Scheduler engine builder: Connection statistics computation interval is not positive.";
    // Positive infinity compares greater than zero, so a sign test alone would accept it. The
    // special values therefore need a check of their own.
    const pt::time_duration bad_intervals[] = {pt::seconds(0), pt::seconds(-1), pt::time_duration(pt::not_a_date_time),
                                               pt::time_duration(pt::pos_infin), pt::time_duration(pt::neg_infin)};
    for (const bool synchronous : {true, false}) {
        // The parameters are checked even with statistics off, where the interval would have no
        // timer to drive.
        for (const auto statistics : {Enable_option::On, Enable_option::Off}) {
            SCOPED_TRACE(std::to_string(synchronous) + (statistics == Enable_option::On ? " on" : " off"));
            for (const auto& interval : bad_intervals) {
                tavin::test::Log_capture capture;
                EXPECT_EQ(make(synchronous, statistics, interval), nullptr) << interval.is_special() << " " << interval.total_microseconds();
                // ElementsAre demands exactly this one record, so a second log line would fail
                // too. The capture is created inside the loop to keep the records of earlier
                // intervals out.
                EXPECT_THAT(capture.records(), ElementsAre(tavin::test::Log_capture::Record{log::Severity::Error, interval_line}));
            }
            tavin::test::Log_capture capture;
            EXPECT_EQ(make(synchronous, statistics, pt::seconds(5), 0), nullptr);
            EXPECT_THAT(capture.texts(), ElementsAre("Scheduler engine builder: Output cache capacity is zero."));
            // One is the smallest capacity accepted. This call comes after the log check, so
            // whatever it logs does not matter.
            EXPECT_NE(make(synchronous, statistics, pt::seconds(5), 1), nullptr);
        }
    }
    tavin::test::Log_capture capture;
    // The value 7 is neither On nor Off, so no variant fits. Unlike the other refusals, this one
    // leaves no log line.
    EXPECT_EQ(make(true, static_cast<Enable_option>(7)), nullptr);
    EXPECT_THAT(capture.texts(), IsEmpty());
}

TEST_F(MakeSchedulerEngineTest, LogsAndRefusesPipelinesThatCannotBeBuilt) {
    // auto makes a copy, so the message can be changed after the temporary builder is gone.
    auto invalid = test::relay_line(1).get();
    invalid.set_version(2);
    tavin::test::Log_capture capture;
    EXPECT_EQ(make(true, Enable_option::Off, pt::seconds(5), 10, invalid), nullptr);
    EXPECT_THAT(capture.texts(), ElementsAre("Scheduler engine builder: Error building scheduler engine: "
                                             "tavin::msg::controlmessages::v1: Invalid "
                                             "tavin::pb::controlmessages::v1::Pipeline."));

    // This component and the one in the aborting pipeline below both fail to initialize. Only the
    // component_start_failure_handling property differs: with it the engine is still built,
    // without it the build ends with an error.
    test::Pipeline_builder continuing;
    continuing.component(1, "a", "tavin::sch::test::Relay",
                         {{"fail_initialize", "1"}, {"component_start_failure_handling", "Continue_starting_pipeline"}});
    EXPECT_NE(make(false, Enable_option::On, pt::seconds(5), 10, continuing.get()), nullptr);

    test::Pipeline_builder aborting;
    aborting.component(1, "a", "tavin::sch::test::Relay", {{"fail_initialize", "1"}});
    tavin::test::Log_capture abort_capture;
    EXPECT_EQ(make(false, Enable_option::On, pt::seconds(5), 10, aborting.get()), nullptr);
    // Calling back() on an empty vector is undefined, so an empty log must stop the test here.
    // Only the last text is compared, which leaves room for lines logged before the builder gives
    // up.
    ASSERT_FALSE(abort_capture.texts().empty());
    EXPECT_EQ(abort_capture.texts().back(), "Scheduler engine builder: Error building scheduler engine: "
                                            "tavin::sch::eng: Unable to initialize the pipeline.");

    auto without_graph = test::relay_line(1).get();
    // Without these settings the message describes no components. That is not an error: the result
    // is an engine with empty data.
    without_graph.clear_recordingsettings();
    const auto empty = make(true, Enable_option::Off, pt::seconds(5), 10, without_graph);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->data().empty());
}

TEST_F(MakeSchedulerEngineTest, RefusesUnknownTypesAndCyclesInEveryVariantWithTheReason) {
    const auto cycle = [](const std::string& name) {
        return "tavin::sch::eng: The pipeline's connections form a cycle through component '" + name + "'.";
    };
    // The expected failure names one component of the cycle. In the last case the edges 2 to 3 and
    // 3 to 2 form the loop and 1 to 2 leads into it; the name expected is "a", component 2, where
    // the line enters, and not "b".
    struct {
        const char* name;
        test::Pipeline_builder pipeline;
        std::string failure;
    } cases[] = {
        {"unknown type", test::relay_line(1, "tavin::test::Nobody"),
         "tavin::sch::eng: Unknown component type 'tavin::test::Nobody'."},
        {"selector feeding itself",
         test::Pipeline_builder().input(100, "in").component(1, "sel", "tavin::cmp::Selector_component")
             .connect(100, 1, "", "input").connect(1, 1, "output", "input"),
         cycle("sel")},
        {"loop of two behind a line",
         test::relay_line(1).component(2, "a").component(3, "b").connect(2, 3).connect(3, 2).connect(1, 2),
         cycle("a")},
    };
    for (const auto& c : cases) {
        for (const bool synchronous : {true, false}) {
            for (const auto statistics : {Enable_option::On, Enable_option::Off}) {
                SCOPED_TRACE(std::string(c.name) + (synchronous ? " synchronous" : " executor") +
                             (statistics == Enable_option::On ? " statistics" : ""));
                tavin::test::Log_capture capture;
                std::string failure;
                // The function is called directly because the fixture's helper does not pass on a
                // failure string.
                EXPECT_EQ(make_scheduler_engine(c.pipeline.get(), synchronous, statistics, pt::seconds(5), 10, &failure),
                          nullptr);
                // The string holds the bare reason, while the log line puts the builder's prefix
                // before it. Contains allows further lines in the log.
                EXPECT_EQ(failure, c.failure);
                EXPECT_THAT(capture.texts(), Contains("Scheduler engine builder: Error building scheduler engine: " + c.failure));
            }
        }
    }
    // A line, a fan-out and a join are no cycles.
    EXPECT_NE(make(true, Enable_option::Off, pt::seconds(5), 10,
                   test::relay_line(2).component(5, "c").connect(1, 5).connect(5, 2).get()),
              nullptr);
}

} // namespace
} // namespace tavin::sch::eng
