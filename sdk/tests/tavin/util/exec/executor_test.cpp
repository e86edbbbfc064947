#include "tavin/util/exec/executor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/counter.h"
#include "support/eventually.h"
#include "support/gate.h"

namespace {

using namespace std::chrono_literals;
using Smart_executor = tavin::util::exec::Executor<tavin::util::exec::Smart<std::uint32_t, 10, 1>, 5>;
using Fifo_executor = tavin::util::exec::Executor<tavin::util::exec::Fifo<std::uint32_t>, 5>;

using tavin::test::Counter;
using tavin::test::Gate;

TEST(Executor, RunsTasksOnItsWorkersAndKindOneTasksSeriallyInPushOrder) {
    Smart_executor executor;
    const auto caller = std::this_thread::get_id();
    std::atomic<int> in_flight{0}, max_in_flight{0};
    std::atomic<bool> on_caller{false};
    std::mutex order_mutex;
    std::vector<int> order;
    Counter done;
    constexpr int count = 200;
    for (int i = 0; i < count; ++i) {
        const bool pushed = executor.push(
            [&, i] {
                if (std::this_thread::get_id() == caller) on_caller = true;
                const int now = ++in_flight;
                int seen = max_in_flight.load();
                while (now > seen && !max_in_flight.compare_exchange_weak(seen, now)) {}
                {
                    std::lock_guard lock(order_mutex);
                    order.push_back(i);
                }
                --in_flight;
                done.add();
            },
            std::uint32_t(i % 3), 42, 1);
        if (!pushed) {  // the sender's 10 waiting tasks: let the workers catch up
            ASSERT_TRUE(done.wait_for(i - 9));
            --i;
        }
    }
    ASSERT_TRUE(done.wait_for(count));
    EXPECT_FALSE(on_caller);
    EXPECT_EQ(max_in_flight.load(), 1);
    ASSERT_EQ(order.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(order[i], i);
}

TEST(Executor, KindZeroTasksOfOneReceiverRunTogether) {
    Fifo_executor fifo;
    Smart_executor executor;
    // Each of two tasks waits for the other to have started.
    for (int round = 0; round < 2; ++round) {
        Counter started;
        Counter finished;
        auto task = [&] {
            started.add();
            if (started.wait_for(2)) finished.add();
        };
        if (round == 0) {
            ASSERT_TRUE(executor.push(task, 1, 9, 0));
            ASSERT_TRUE(executor.push(task, 2, 9, 0));
        } else {  // Fifo ignores the kind
            ASSERT_TRUE(fifo.push(task, 1, 9, 1));
            ASSERT_TRUE(fifo.push(task, 1, 9, 1));
        }
        ASSERT_TRUE(finished.wait_for(2));
    }
}

TEST(Executor, ThrowingTaskDoesNotBlockItsReceiver) {
    Smart_executor executor;
    Counter done;
    ASSERT_TRUE(executor.push([] { throw std::runtime_error("task fails"); }, 1, 3, 1));
    ASSERT_TRUE(executor.push([] { throw 7; }, 1, 3, 1));
    ASSERT_TRUE(executor.push([&] { done.add(); }, 1, 3, 1));
    EXPECT_TRUE(done.wait_for(1));
}

// A worker keeps the first task it pushes for itself; when its own task then
// waits for that task, an idle worker must still pick it up.
TEST(Executor, TaskWaitingForATaskItPushedIsNotStuck) {
    Smart_executor executor;
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(20ms);  // the idle workers go to sleep
        std::mutex mutex;
        std::condition_variable changed;
        bool inner_ran = false;
        bool outer_saw_it = false;
        Counter done;
        ASSERT_TRUE(executor.push(
            [&] {
                executor.push(
                    [&] {
                        std::lock_guard lock(mutex);
                        inner_ran = true;
                        changed.notify_all();
                    },
                    2, 2, 0);
                std::unique_lock lock(mutex);
                outer_saw_it = changed.wait_for(lock, 5s, [&] { return inner_ran; });
                lock.unlock();
                done.add();
            },
            1, 1, 0));
        ASSERT_TRUE(done.wait_for(1));
        std::lock_guard lock(mutex);
        EXPECT_TRUE(outer_saw_it) << "round " << round;
    }
}

TEST(Executor, DestructionRefusesPushesAndDropsWaitingTasks) {
    auto executor = std::make_unique<Smart_executor>();
    Gate gate;
    Counter busy;
    for (std::uint32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(executor->push([&] { busy.add(); gate.pass(); }, i, i, 0));
    ASSERT_TRUE(busy.wait_for(5));
    std::atomic<int> waiting_ran{0};
    ASSERT_TRUE(executor->push([&] { ++waiting_ran; }, 9, 9, 0));

    auto& queue = executor->queue();
    std::thread destroyer([&] { executor.reset(); });
    ASSERT_TRUE(tavin::test::eventually([&] { return !queue.is_running(); }));
    EXPECT_FALSE(queue.push([&] { ++waiting_ran; }, 9, 9, 0));
    gate.open();
    destroyer.join();
    EXPECT_EQ(waiting_ran.load(), 0);
    EXPECT_EQ(busy.value(), 5);
}

} // namespace
