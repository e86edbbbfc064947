/*
 * Runs blocking runnables on threads of their own and checks how run and stop meet: in a pause,
 * inside a step, before a run and across two runs. run holds its calling thread until a stop, a
 * failed set-up or an exception ends it, so a test that stops one first waits, through a counter
 * or flag, until the run has got far enough. The periodic runnable calls set-up, then step and
 * pause in turn, then tear-down. The single-shot runnable and the wrapper around a server object
 * are held to the same rules for stopping and, for the wrapper, for logging failures.
 */
#include "tavin/run/blocking_runnable.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/thread_waits.h"
#include "tavin/run/blocking_runnable_wrapper.h"
#include "tavin/run/simple_blocking_runnable.h"
#include "tavin/run/single_shot_runnable.h"

namespace tavin::run {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::eventually;

// Counts the calls of each hook.
struct Probe {
    // The counters are atomic because the hooks run on the runner's thread while the test's thread
    // polls them.
    std::atomic<int> set_ups{0};
    std::atomic<int> steps{0};
    std::atomic<int> tear_downs{0};

    // The hooks keep a plain pointer to this Probe, so it must outlive every run of the runnable.
    // Tests that may detach a thread therefore hold the Probe in a shared_ptr.
    std::shared_ptr<Simple_blocking_runnable<>> make(double period, int start_mode, bool set_up_result = true,
                                                     std::function<void()> extra_step = {}) {
        return std::make_shared<Simple_blocking_runnable<>>(
            period, 0.1, start_mode,
            [this, extra_step] {
                // Counted before extra_step is called, so a step that throws still counts.
                ++steps;
                // Calling an empty std::function would throw and end the run, hence the check.
                if (extra_step) extra_step();
            },
            [this, set_up_result] {
                ++set_ups;
                return set_up_result;
            },
            [this] { ++tear_downs; });
    }
};

// The period is divided by the longest tick, 0.1 s, and rounded up: 0.25 gives 2.5, so 3 ticks of
// 0.0833 s. -0.05 gives -0.5, which rounds up to 0 ticks and is accepted, while -0.1 gives -1 and
// is refused. 429496729.5 gives 4294967295, the largest 32-bit count; 0.1 s more is one tick too
// many.
TEST(BlockingRunnable, TickCountsFromThePeriod) {
    struct {
        double period;
        std::uint32_t ticks;
        double tick_length;
    } cases[] = {
        {0.25, 3, 0.25 / 3}, {0.05, 1, 0.05}, {0.0, 0, 0.0}, {5.0, 50, 0.1}, {-0.05, 0, 0.0},
        {429496729.5, 4294967295u, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        Probe probe;
        auto runnable = probe.make(c.period, 0);
        EXPECT_EQ(runnable->ticks(), c.ticks);
        EXPECT_NEAR(runnable->tick_length(), c.tick_length, 1e-9);
        EXPECT_EQ(runnable->type(), Runnable::blocking);
    }
    for (double period : {-0.1, -1.0, std::nan(""), 429496729.6, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(period);
        Probe probe;
        EXPECT_THROW(probe.make(period, 0), Bad_cast_to);
    }
}

TEST(BlockingRunnable, StopEndsThePauseAtOnce) {
    Probe probe;
    // Ten ticks of 2 s: a stop noticed only between ticks would take up to 2 s.
    auto runnable = std::make_shared<Simple_blocking_runnable<>>(20.0, 2.0, Blocking_runnable<>::start_at_once,
                                                                 [&] { ++probe.steps; }, [&] {
                                                                     ++probe.set_ups;
                                                                     return true;
                                                                 },
                                                                 [&] { ++probe.tear_downs; });
    std::promise<pid_t> running;
    std::thread thread([&] {
        // The id is handed over before run, which does not come back until the stop.
        running.set_value(test::this_thread_id());
        runnable->run();
    });
    const pid_t runner = running.get_future().get();
    ASSERT_TRUE(eventually([&] { return probe.steps == 1; }));
    // The step counter alone does not show that the pause has begun. Seeing the thread asleep on a
    // futex does, so the stop below really has to wake it.
    EXPECT_TRUE(test::waits_on_futex(runner)) << "into the first tick";
    const auto begin = Clock::now();
    runnable->stop();
    // Taken before the join, so it measures stop alone.
    const auto took = Clock::now() - begin;
    thread.join();
    EXPECT_LT(took, 500ms);  // generous for a loaded machine, far below a tick
    EXPECT_FALSE(runnable->is_running());
    EXPECT_EQ(probe.set_ups, 1);
    EXPECT_EQ(probe.steps, 1);
    EXPECT_EQ(probe.tear_downs, 1);
}

// Period 0 means 0 ticks, so the loop goes from one step straight to the next and only the stop
// ends it.
TEST(BlockingRunnable, PeriodZeroStepsWithoutPause) {
    Probe probe;
    auto runnable = probe.make(0.0, Blocking_runnable<>::start_at_once);
    std::thread thread([&] { runnable->run(); });
    // A pause of even one tick would need ten seconds for this.
    EXPECT_TRUE(eventually([&] { return probe.steps > 100; }));
    runnable->stop();
    thread.join();
}

TEST(BlockingRunnable, SecondRunWhileRunningReturnsAtOnce) {
    Probe probe;
    auto runnable = probe.make(0.05, Blocking_runnable<>::start_at_once);
    std::thread thread([&] { runnable->run(); });
    // Once set-up has been called, the first run is under way, so the call below is sure to be the
    // second one.
    ASSERT_TRUE(eventually([&] { return probe.set_ups == 1; }));
    runnable->run();  // returns at once, no second loop
    // A second loop would have called set-up again, and would have held this thread with nobody
    // left to stop it.
    EXPECT_EQ(probe.set_ups, 1);
    runnable->stop();
    thread.join();
    EXPECT_EQ(probe.tear_downs, 1);
}

// A stop with no run to end is not remembered: the later run starts as usual. Two steps show that
// it also got past its first pause.
TEST(BlockingRunnable, StopBeforeRunReturnsAndRunStillRuns) {
    Probe probe;
    auto runnable = probe.make(0.05, Blocking_runnable<>::start_at_once);
    runnable->stop();
    std::thread thread([&] { runnable->run(); });
    EXPECT_TRUE(eventually([&] { return probe.steps >= 2; }));
    runnable->stop();
    thread.join();
}

// Two owners may run one object (a shared recording manager): a stop must
// not wait for a run that another thread began after the stop.
TEST(BlockingRunnable, StopDoesNotWaitForARunThatBeganAfterIt) {
    // Whether the second run slips in before the stop has returned depends on timing, so one round
    // could pass by luck.
    for (int round = 0; round < 50; ++round) {
        // Held by shared_ptr and captured by value, because detached threads go on using these
        // objects after the test has returned.
        auto probe = std::make_shared<Probe>();
        auto runnable = probe->make(0.05, Blocking_runnable<>::start_at_once);
        std::thread first([runnable] { runnable->run(); });
        ASSERT_TRUE(eventually([&] { return probe->set_ups == 1; }));
        auto second_done = std::make_shared<std::atomic<bool>>(false);
        // Tries until it gets a run of its own, right after the first ends.
        std::thread second([runnable, probe, second_done] {
            while (probe->set_ups < 2) runnable->run();
            *second_done = true;
        });
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        // On a thread of its own, so that a stop that hangs can be noticed and reported instead of
        // blocking the test.
        std::thread stopper([runnable, stopped] {
            runnable->stop();
            *stopped = true;
        });
        if (!eventually([&] { return stopped->load(); })) {
            // The stop hangs: leave the threads to the process's end.
            first.detach();
            second.detach();
            stopper.detach();
            FAIL() << "stop waited for a later run, round " << round;
        }
        stopper.join();
        first.join();
        // Stops again and again: one sent before the second run has begun has no effect on it, and
        // that run would then go on for good.
        ASSERT_TRUE(eventually([&] {
            runnable->stop();
            return second_done->load();
        }));
        second.join();
    }
}

// A step may stop its own runnable (its owner lets go inside it): that stop
// cannot wait for the run it is part of, and the loop ends after the step.
TEST(BlockingRunnable, StopFromItsOwnStepEndsTheLoopAfterTheStep) {
    auto probe = std::make_shared<Probe>();
    // The step is built before the runnable exists, so it gets an empty slot that is filled in
    // afterwards. The slot is weak because the runnable owns the step, and a strong pointer would
    // make it keep itself alive.
    auto self = std::make_shared<std::weak_ptr<Runnable>>();
    auto stop_returned = std::make_shared<std::atomic<bool>>(false);
    auto runnable = probe->make(10.0, Blocking_runnable<>::start_at_once, true, [self, stop_returned] {
        if (const auto me = self->lock()) me->stop();
        *stop_returned = true;
    });
    *self = runnable;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([runnable, ended] {
        runnable->run();
        *ended = true;
    });
    // Without the stop, the pause after the step would last 10 s.
    if (!eventually([&] { return ended->load(); })) {
        thread.detach();  // stuck in its own stop: left to the process's end
        FAIL() << "the stop waited for its own run";
    }
    thread.join();
    // The stop must come back into the step, not only end the loop.
    EXPECT_TRUE(stop_returned->load());
    EXPECT_EQ(probe->steps, 1);
    // Ending from inside a step still goes through tear-down, unlike ending by an exception.
    EXPECT_EQ(probe->tear_downs, 1);
}

TEST(BlockingRunnable, StopDuringTheFirstPeriodOfDelayedStart) {
    Probe probe;
    auto runnable = probe.make(10.0, Blocking_runnable<>::start_after_period);
    std::thread thread([&] { runnable->run(); });
    // With a delayed start, set-up comes before the first period, so its counter shows that the
    // run has begun although no step will follow for 10 s.
    ASSERT_TRUE(eventually([&] { return probe.set_ups == 1; }));
    runnable->stop();
    thread.join();
    EXPECT_EQ(probe.steps, 0);
    EXPECT_EQ(probe.tear_downs, 1);
}

TEST(BlockingRunnable, FailedSetUpIsLoggedAndTornDown) {
    test::Log_capture capture;
    Probe probe;
    auto runnable = probe.make(0.0, 0, false);
    // Called on the test's own thread: with set-up returning false no step is made and no stop is
    // needed.
    runnable->run();  // ends by itself
    EXPECT_EQ(probe.steps, 0);
    // Tear-down is called even though set-up failed, so a tear-down hook must cope with a
    // half-finished set-up.
    EXPECT_EQ(probe.tear_downs, 1);
    EXPECT_TRUE(logged(capture, log::Severity::Warning, "Setting up the blocking runnable failed."));
}

TEST(BlockingRunnable, ThrowingStepEndsTheRunWithAWarning) {
    struct {
        std::function<void()> thrower;
        const char* line;
    } cases[] = {
        {[] { throw std::runtime_error("boom"); }, "Error while running the blocking runnable: boom"},
        {[] { throw 42; }, "Error while running the blocking runnable: unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        test::Log_capture capture;
        Probe probe;
        // With period 0 the loop would never pause or end by itself, so run returning at all shows
        // that the exception ended it.
        auto runnable = probe.make(0.0, 0, true, c.thrower);
        runnable->run();
        EXPECT_FALSE(runnable->is_running());
        EXPECT_EQ(probe.steps, 1);
        // An exception skips tear-down, unlike a stop or a failed set-up.
        EXPECT_EQ(probe.tear_downs, 0);
        EXPECT_TRUE(logged(capture, log::Severity::Warning, c.line));
        // It can run again.
        runnable->run();
        // The failed run has cleared its running state. Otherwise the second call would return at
        // once and the count would stay 1.
        EXPECT_EQ(probe.steps, 2);
    }
}

TEST(SingleShotRunnable, ShootsOnceAndEnds) {
    int shots = 0;
    auto runnable = make_simple_single_shot_runnable([&](const std::function<bool()>& go_on) {
        EXPECT_TRUE(go_on());
        ++shots;
    });
    runnable->run();
    EXPECT_EQ(shots, 1);
    EXPECT_FALSE(runnable->is_running());
}

TEST(SingleShotRunnable, PredicateTurnsFalseOnStop) {
    std::atomic<int> polls{0};
    // Starts as true, so the check below also fails if the shot never gets as far as asking again.
    std::atomic<bool> true_after_loop{true};
    auto runnable = make_simple_single_shot_runnable([&](const std::function<bool()>& go_on) {
        // Bounded: a predicate that never turns false ends the loop after
        // 10 s and fails below.
        for (int i = 0; i < 10000 && go_on(); ++i) {
            ++polls;
            std::this_thread::sleep_for(1ms);
        }
        // Asked once more after the loop: the answer has to stay false after a stop.
        true_after_loop = go_on();
    });
    std::thread thread([&] { runnable->run(); });
    // True while running: the shot polls again and again.
    ASSERT_TRUE(eventually([&] { return polls.load() >= 3; }));
    runnable->stop();
    thread.join();
    EXPECT_FALSE(true_after_loop.load());
    // Tells a loop ended by the predicate from one that used up its bound.
    EXPECT_LT(polls.load(), 10000);
    EXPECT_FALSE(runnable->is_running());
}

// The least a wrapped server needs here: a run that blocks and a stop that another thread may
// call. Nothing sets flag back to true, so once stopped, a later run would end at once.
struct Server {
    std::atomic<bool> flag{true};
    std::atomic<bool> fail{false};
    std::atomic<bool> looping{false};
    void stop() { flag = false; }
    void run() {
        // Set before the failure check and the loop, so the test can wait for it and then stop a
        // server that has really been entered.
        looping = true;
        if (fail) throw std::runtime_error("socket gone");
        while (flag) std::this_thread::sleep_for(1ms);
    }
};

TEST(BlockingRunnableWrapper, StopsTheServerLoopAndLogsItsFailure) {
    auto server = std::make_shared<Server>();
    Blocking_runnable_wrapper<Server> wrapper(server);
    EXPECT_EQ(wrapper.type(), Runnable::blocking);
    std::thread thread([&] { wrapper.run(); });
    ASSERT_TRUE(eventually([&] { return server->looping.load(); }));
    wrapper.stop();
    thread.join();
    EXPECT_FALSE(server->flag);

    test::Log_capture capture;
    server->fail = true;
    // The exception must not leave the wrapper, or it would fail the test here. It is logged with
    // the same words as for a throwing step.
    wrapper.run();
    EXPECT_TRUE(logged(capture, log::Severity::Warning, "Error while running the blocking runnable: socket gone"));
    wrapper.stop();
}

} // namespace
} // namespace tavin::run
