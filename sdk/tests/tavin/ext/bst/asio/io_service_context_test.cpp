#include "tavin/ext/bst/asio/io_service_context.h"

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/gate.h"
#include "support/nothing_within.h"
#include "support/log_capture.h"
#include "tavin/run/runnable_runner.h"
#include "tavin/run/simple_blocking_runnable.h"

namespace tavin::ext::bst::asio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::eventually;

// Waits until every handler posted before has run (one pool thread only).
void drain(Io_service_context& pool) {
    std::promise<void> done;
    boost::asio::post(pool.io_context(), [&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
}

class Flag_runnable : public run::Runnable {
public:
    int type() const override { return run::Runnable::non_blocking; }
    void run() override {
        thread = std::this_thread::get_id();
        ran = true;
    }
    void stop() override { ++stops; }
    std::atomic<bool> ran{false};
    std::atomic<int> stops{0};
    std::thread::id thread;
};

TEST(IoServiceContext, GrowsToKeepFreeThreadsBesideBlockedOnes) {
    Io_service_context pool(10);
    EXPECT_EQ(pool.thread_count(), 10u);
    std::vector<std::shared_ptr<run::Simple_blocking_runnable<>>> runnables;
    std::vector<std::unique_ptr<run::Runnable_runner>> runners;
    for (int i = 0; i < 3; ++i) {
        auto runnable = run::make_simple_blocking_runnable([] {}, 0.05);
        runners.push_back(pool.make_runner(runnable, 1));
        ASSERT_TRUE(eventually([&] { return runnable->is_running(); }));
        runnables.push_back(runnable);
        EXPECT_EQ(pool.thread_count(), 11u + i);
    }
    EXPECT_EQ(pool.blocked_count(), 3u);

    // Destroying a runner returns once the loop has ended and the job no
    // longer counts as blocked.
    runners.pop_back();
    EXPECT_FALSE(runnables.back()->is_running());
    EXPECT_EQ(pool.blocked_count(), 2u);

    pool.set_minimum_threads(4);
    EXPECT_EQ(pool.thread_count(), 13u);
    pool.set_minimum_threads(16);
    EXPECT_EQ(pool.thread_count(), 18u);  // 16 free beside the two blocked
    runners.clear();
    EXPECT_EQ(pool.blocked_count(), 0u);
}

TEST(IoServiceContext, CallersGrowingAtOnceAddEachMissingThreadOnce) {
    for (int round = 0; round < 5; ++round) {
        Io_service_context pool(1);
        std::latch go(8);
        std::vector<std::thread> callers;
        for (int i = 0; i < 8; ++i) {
            callers.emplace_back([&] {
                go.arrive_and_wait();
                pool.set_minimum_threads(24);
            });
        }
        for (auto& caller : callers) caller.join();
        EXPECT_EQ(pool.thread_count(), 24u);
    }
}

TEST(IoServiceContext, PostBlockingGrowsFirst) {
    Io_service_context pool(2);
    std::latch release(1);
    std::atomic<int> entered{0};
    pool.post_blocking([&] {
        ++entered;
        release.wait();
    });
    EXPECT_EQ(pool.thread_count(), 3u);
    ASSERT_TRUE(eventually([&] { return pool.blocked_count() == 1u; }));
    pool.post_blocking([&] {
        ++entered;
        release.wait();
    });
    EXPECT_EQ(pool.thread_count(), 4u);
    ASSERT_TRUE(eventually([&] { return entered == 2; }));
    release.count_down();
    EXPECT_TRUE(eventually([&] { return pool.blocked_count() == 0u; }));
}

TEST(IoServiceContext, NonBlockingRunnableModes) {
    Io_service_context pool(1);
    auto now = std::make_shared<Flag_runnable>();
    auto runner = pool.make_runner(now, 0);
    EXPECT_TRUE(now->ran);
    EXPECT_EQ(now->thread, std::this_thread::get_id());
    runner.reset();
    EXPECT_EQ(now->stops, 1);

    auto later = std::make_shared<Flag_runnable>();
    std::latch release(1);
    boost::asio::post(pool.io_context(), [&] { release.wait(); });
    auto posted = pool.make_runner(later, 1);
    EXPECT_FALSE(later->ran);
    release.count_down();
    ASSERT_TRUE(eventually([&] { return later->ran.load(); }));
    posted.reset();
    EXPECT_NE(later->thread, std::this_thread::get_id());
    EXPECT_THROW(pool.make_runner(nullptr, 1), Invalid_pointer);
}

// Nor do the starts still queued hold the runnables: what a runnable owns
// (a layer, and through it the process singletons) goes with its runner,
// not whenever a busy pool gets to the cancelled start.
TEST(IoServiceContext, RunnerDestroyedBeforeItsRunnableBeganKeepsItFromStartingAndLetsGoOfIt) {
    // Minimum 0: the pool starts without threads, so the first posted
    // handler occupies the one thread the blocking runnable makes it grow.
    Io_service_context pool(0);
    EXPECT_EQ(pool.thread_count(), 0u);
    std::latch release(1);
    boost::asio::post(pool.io_context(), [&] { release.wait(); });

    std::atomic<int> steps{0};
    auto blocking = run::make_simple_blocking_runnable([&] { ++steps; }, 0.05);
    auto runner = pool.make_runner(blocking, 1);
    EXPECT_EQ(pool.thread_count(), 1u);
    auto non_blocking = std::make_shared<Flag_runnable>();
    auto other = pool.make_runner(non_blocking, 1);
    runner.reset();
    other.reset();
    EXPECT_EQ(blocking.use_count(), 1);
    EXPECT_EQ(non_blocking.use_count(), 1);
    release.count_down();
    drain(pool);
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(blocking->is_running());
    EXPECT_FALSE(non_blocking->ran);
    EXPECT_EQ(pool.blocked_count(), 0u);
}

TEST(IoServiceContext, RunnerDestroyedAtAnyMomentOfTheStartStopsItsRunnable) {
    // Destroyed right away, the runner meets its runnable before, during or
    // after the start; in every case the runnable ends and nothing stays
    // blocked.
    Io_service_context pool(2);
    for (int i = 0; i < 50; ++i) {
        auto runnable = run::make_simple_blocking_runnable([] {}, 10.0);
        auto runner = pool.make_runner(runnable, 1);
        const auto begin = Clock::now();
        runner.reset();
        EXPECT_LT(Clock::now() - begin, 2s);
        EXPECT_FALSE(runnable->is_running());
        EXPECT_EQ(pool.blocked_count(), 0u);
    }
}

// A non-blocking run under way (a layer emitting its start to its nodes)
// is stopped, waited for, and stopped again after it: destroyed meanwhile,
// the runner does not return before the run, and what the run started
// after the first stop is stopped too.
TEST(IoServiceContext, RunnerDestroyedDuringANonBlockingRunWaitsForItThenStops) {
    struct Slow_start : run::Runnable {
        int type() const override { return run::Runnable::non_blocking; }
        void run() override {
            {
                std::lock_guard lock(mutex);
                events.push_back("run begins");
            }
            EXPECT_TRUE(gate.pass());
            std::lock_guard lock(mutex);
            events.push_back("run ends");
        }
        void stop() override {
            std::lock_guard lock(mutex);
            events.push_back("stop");
        }
        test::Gate gate;
        std::mutex mutex;  // guards events
        std::vector<std::string> events;
    };
    Io_service_context pool(2);
    auto runnable = std::make_shared<Slow_start>();
    auto runner = pool.make_runner(runnable, 1);
    ASSERT_TRUE(runnable->gate.wait_inside(1));
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        runner.reset();
        destroyed = true;
    });
    EXPECT_TRUE(test::nothing_within([&] { return destroyed.load(); }));
    runnable->gate.open();
    destroyer.join();
    EXPECT_EQ(runnable->events, (std::vector<std::string>{"run begins", "stop", "run ends", "stop"}));
}

// A step may let go of the last owner of its own runner. The runner then
// only asks for the stop, the run ends after the step, and the pool can go
// right away: nothing is left queued that its end would drop.
TEST(IoServiceContext, RunnerDestroyedInsideItsOwnRunEndsTheRunThere) {
    struct Shared {
        std::promise<void> handed;
        std::unique_ptr<run::Runnable_runner> runner;  // until the step takes it
        std::atomic<bool> released{false};
    };
    auto pool = std::make_shared<Io_service_context>(2);
    auto shared = std::make_shared<Shared>();
    const auto handed = shared->handed.get_future().share();
    auto runnable = run::make_simple_blocking_runnable(
        [shared, handed] {
            if (handed.wait_for(5s) != std::future_status::ready || !shared->runner) return;
            shared->runner.reset();
            shared->released = true;
        },
        10.0);
    shared->runner = pool->make_runner(runnable, 1);
    shared->handed.set_value();
    if (!eventually([&] { return shared->released.load() && !runnable->is_running(); })) {
        // A runner waiting for itself: joining its thread would hang the
        // test, so the pool is left to the process's end.
        static_cast<void>(new std::shared_ptr<Io_service_context>(std::move(pool)));
        FAIL() << "the runner waited for its own run";
    }
    EXPECT_TRUE(eventually([&] { return pool->blocked_count() == 0u; }));
    pool.reset();  // joins every thread
}

TEST(IoServiceContext, EscapingExceptionsAreLoggedAndTheThreadGoesOn) {
    test::Log_capture capture;
    Io_service_context pool(1);
    boost::asio::post(pool.io_context(), [] { throw std::runtime_error("handler broke"); });
    boost::asio::post(pool.io_context(), [] { throw 7; });
    pool.post_blocking([] { throw std::logic_error("job broke"); });
    // The pool has grown to two threads, so the lines may come in any order.
    for (const char* line : {"Io_service_context: exception escaped a handler: handler broke",
                             "Io_service_context: exception escaped a handler: unknown exception",
                             "Io_service_context: exception escaped a handler: job broke"}) {
        EXPECT_TRUE(eventually([&] { return logged(capture, log::Severity::Warning, line); })) << line;
    }
    // The threads went on.
    drain(pool);
    EXPECT_TRUE(eventually([&] { return pool.blocked_count() == 0u; }));
}

TEST(IoServiceContext, DestructionRunsNoQueuedHandlerAndLogsBySize) {
    test::Log_capture capture;
    auto pool = std::make_unique<Io_service_context>(1);
    boost::asio::io_context& context = pool->io_context();
    std::atomic<int> queued_runs{0};
    std::atomic<bool> first_running{false};
    boost::asio::post(context, [&] {
        first_running = true;
        // Hold the only thread until the pool is being destroyed.
        eventually([&] { return context.stopped(); });
    });
    for (int i = 0; i < 5; ++i) boost::asio::post(context, [&] { ++queued_runs; });
    ASSERT_TRUE(eventually([&] { return first_running.load(); }));
    pool.reset();
    EXPECT_EQ(queued_runs, 0);
    // One thread: neither a creation nor a stop line.
    EXPECT_TRUE(capture.records().empty()) << capture.texts().front();

    Io_service_context(3).status();
    using Record = test::Log_capture::Record;
    EXPECT_EQ(capture.records(),
              (std::vector<Record>{
                  {log::Severity::Debug, "Thread pool with 3 threads created."},
                  {log::Severity::Debug, "Io_service_context: number of threads: 3 (0 blocked)."},
                  {log::Severity::Debug, "Stopping thread pool with 3 threads (0 still blocked)..."},
                  {log::Severity::Debug, "Thread pool with 3 threads stopped."},
              }));
}

// Sets its flag when the thread that made it ends.
struct Thread_end_flag {
    std::shared_ptr<std::atomic<bool>> ended;
    ~Thread_end_flag() {
        if (ended) ended->store(true);
    }
};

// The last owner lets go inside a handler: the pool cannot join the
// thread it is destroyed on, and hands the joins to a thread of no pool,
// which the process joins. Nothing is detached: once that thread is joined
// every pool thread has ended (checked under ASan and TSan too).
TEST(IoServiceContext, LastOwnerMayLetGoInsideAHandler) {
    auto pool = std::make_shared<Io_service_context>(2);
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> done;
    std::latch posted(1);
    boost::asio::io_context& context = pool->io_context();
    boost::asio::post(context, [&done, &posted, ended, owner = std::move(pool)]() mutable {
        thread_local Thread_end_flag flag;
        flag.ended = ended;
        posted.wait();  // the poster is out of post() and no longer uses the pool
        owner.reset();  // destroys the pool on one of its own threads
        done.set_value();
    });
    posted.count_down();
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    Io_service_context::join_stopping_pools();
    EXPECT_TRUE(ended->load()) << "the thread the pool went on was not joined";
}

} // namespace
} // namespace tavin::ext::bst::asio
