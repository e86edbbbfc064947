#include "tavin/util/exec/executor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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

// Threads that are not workers push without the queue's lock; several of
// them at once still keep each sender's order and one task at a time for a
// kind-1 receiver.
TEST(Executor, PushesFromSeveralOtherThreadsKeepEachSendersOrder) {
    Smart_executor executor;
    constexpr int senders = 4;
    constexpr int per_sender = 500;
    std::atomic<int> in_flight{0}, max_in_flight{0};
    std::mutex order_mutex;
    std::vector<std::vector<int>> order(senders);
    Counter done;
    std::vector<std::thread> threads;
    std::atomic<bool> gave_up{false};
    for (int s = 0; s < senders; ++s)
        threads.emplace_back([&, s] {
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            for (int i = 0; i < per_sender; ++i) {
                const auto task = [&, s, i] {
                    const int now = ++in_flight;
                    int seen = max_in_flight.load();
                    while (now > seen && !max_in_flight.compare_exchange_weak(seen, now)) {}
                    {
                        std::lock_guard lock(order_mutex);
                        order[s].push_back(i);
                    }
                    --in_flight;
                    done.add();
                };
                // Refused while the sender has 10 waiting: try again.
                while (!executor.push(task, std::uint32_t(s), 42, 1)) {
                    if (std::chrono::steady_clock::now() > deadline) {
                        gave_up = true;
                        return;
                    }
                    std::this_thread::yield();
                }
            }
        });
    for (auto& thread : threads) thread.join();
    ASSERT_FALSE(gave_up);
    ASSERT_TRUE(done.wait_for(senders * per_sender));
    EXPECT_EQ(max_in_flight.load(), 1);
    for (int s = 0; s < senders; ++s) {
        ASSERT_EQ(order[s].size(), std::size_t(per_sender)) << s;
        for (int i = 0; i < per_sender; ++i) ASSERT_EQ(order[s][i], i) << "sender " << s;
    }
}

// The median, over 15 rounds, of the delay in milliseconds that a round
// returns in nanoseconds. Each round starts once the idle workers have
// stopped spinning and sleep.
template <typename Round>
double median_delay_ms(Round round) {
    std::vector<double> waited_ms;
    for (int i = 0; i < 15; ++i) {
        std::this_thread::sleep_for(5ms);
        waited_ms.push_back(double(round()) / 1e6);
    }
    std::sort(waited_ms.begin(), waited_ms.end());
    return waited_ms[waited_ms.size() / 2];
}

// A push from another thread while every worker sleeps wakes one: the task
// does not wait for a sleeper's periodic look (50 ms).
TEST(Executor, TaskPushedWhileEveryWorkerSleepsStartsAtOnce) {
    Smart_executor executor;
    EXPECT_LT(median_delay_ms([&] {
                  Counter started;
                  const auto pushed_at = std::chrono::steady_clock::now();
                  std::atomic<std::int64_t> started_ns{0};
                  EXPECT_TRUE(executor.push(
                      [&] {
                          started_ns = (std::chrono::steady_clock::now() - pushed_at).count();
                          started.add();
                      },
                      1, 2, 0));
                  EXPECT_TRUE(started.wait_for(1));
                  return started_ns.load();
              }),
              15.0);
}

// A second push right after the one that woke a sleeper leaves the inbox
// to that worker, which is not yet back: once back, it takes the first task
// and wakes another worker for the second. The first task waits for the
// second, so the second runs only on another worker, and not only at a
// sleeper's periodic look (50 ms).
TEST(Executor, TaskPushedWhileAWorkerIsBeingWokenStartsAtOnce) {
    Smart_executor executor;
    EXPECT_LT(median_delay_ms([&] {
                  Counter second_started;
                  Counter both_done;
                  const auto pushed_at = std::chrono::steady_clock::now();
                  std::atomic<std::int64_t> second_ns{0};
                  EXPECT_TRUE(executor.push(
                      [&] {
                          second_started.wait_for(1);
                          both_done.add();
                      },
                      1, 2, 0));
                  EXPECT_TRUE(executor.push(
                      [&] {
                          second_ns = (std::chrono::steady_clock::now() - pushed_at).count();
                          second_started.add();
                          both_done.add();
                      },
                      3, 4, 0));
                  EXPECT_TRUE(both_done.wait_for(2));
                  return second_ns.load();
              }),
              15.0);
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
