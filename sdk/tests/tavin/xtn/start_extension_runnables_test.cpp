#include "tavin/xtn/start_extension_runnables.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/pool_keeper.h"
#include "tavin/core/exception.h"
#include "tavin/run/runnable_runner.h"
#include "tavin/xtn/extension_runnable.h"

namespace tavin::xtn {
namespace {

// Blocks in run() until stopped; records the thread it ran on.
class Waiting_runnable : public Extension_runnable {
public:
    Waiting_runnable() : Extension_runnable({std::string(pipeline_service_name)}) {}
    int type() const override { return blocking; }
    void run() override {
        std::unique_lock lock(mutex_);
        thread_ = std::this_thread::get_id();
        running_ = true;
        stopped_.wait(lock, [this] { return stop_; });
        running_ = false;
        finished_ = true;
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        stop_ = true;
        stopped_.notify_all();
    }
    bool running() const {
        std::lock_guard lock(mutex_);
        return running_;
    }
    bool finished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    std::thread::id thread() const {
        std::lock_guard lock(mutex_);
        return thread_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    bool running_ = false;
    bool finished_ = false;
    std::thread::id thread_;
};

TEST(StartExtensionRunnables, RunsEachOnAPoolThreadOfItsOwnUntilItsRunnerGoes) {
    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    const auto first = std::make_shared<Waiting_runnable>();
    const auto second = std::make_shared<Waiting_runnable>();
    {
        const auto runners = start_extension_runnables({first, second});
        ASSERT_EQ(runners.size(), 2u);
        // Both block at once, so each has a thread of its own.
        ASSERT_TRUE(tavin::test::eventually([&] { return first->running() && second->running(); }));
        const std::set<std::thread::id> threads{first->thread(), second->thread(), std::this_thread::get_id()};
        EXPECT_EQ(threads.size(), 3u);
    }
    EXPECT_TRUE(tavin::test::eventually([&] { return first->finished() && second->finished(); }));
}

TEST(StartExtensionRunnables, NullRunnableThrows) {
    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    EXPECT_THROW(start_extension_runnables({nullptr}), Invalid_pointer);
}

} // namespace
} // namespace tavin::xtn
