#include "tavin/util/exec/detail/task_queue.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/gate.h"
#include "support/nothing_within.h"
#include "support/thread_waits.h"

#include "tavin/util/exec/fifo.h"
#include "tavin/util/exec/smart.h"

namespace {

using Smart_queue = tavin::util::exec::detail::Task_queue<std::uint32_t, std::uint32_t,
                                                          tavin::util::exec::Smart<std::uint32_t, 10, 1>>;
using Fifo_queue =
    tavin::util::exec::detail::Task_queue<std::uint32_t, std::uint32_t, tavin::util::exec::Fifo<std::uint32_t>>;

// Tasks are told apart by the text they would log.
template <typename Queue>
bool push(Queue& queue, std::vector<std::string>& ran, std::string name, std::uint32_t first, std::uint32_t second,
          std::int32_t kind) {
    return queue.push([&ran, name] { ran.push_back(name); }, first, second, kind);
}

template <typename Queue>
std::string pop_and_run(Queue& queue, std::vector<std::string>& ran) {
    auto task = queue.pop();
    if (!task) return "<none>";
    task->function();
    return ran.back();
}

TEST(TaskQueue, SmartRefusesTheEleventhWaitingTaskOfOneSender) {
    Smart_queue queue;
    std::vector<std::string> ran;
    queue.run();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(push(queue, ran, "s", 7, std::uint32_t(i), 0)) << i;
    EXPECT_FALSE(push(queue, ran, "s", 7, 99, 0));  // to another receiver: still refused
    EXPECT_TRUE(push(queue, ran, "other", 8, 1, 0));

    auto taken = queue.pop();  // running tasks do not count
    ASSERT_TRUE(taken);
    EXPECT_TRUE(push(queue, ran, "s", 7, 1, 0));
    EXPECT_FALSE(push(queue, ran, "s", 7, 1, 0));
    queue.complete(*taken);
}

TEST(TaskQueue, SmartRunsKindOneTasksOfOneReceiverOneAtATime) {
    Smart_queue queue;
    std::vector<std::string> ran;
    queue.run();
    push(queue, ran, "serial-1", 1, 5, 1);
    push(queue, ran, "serial-2", 2, 5, 1);
    push(queue, ran, "parallel-1", 3, 5, 0);
    push(queue, ran, "parallel-2", 4, 5, 0);

    auto first = queue.pop();
    first->function();
    EXPECT_EQ(ran.back(), "serial-1");
    // serial-2 waits for its receiver; the kind-0 tasks overtake it and may
    // run together.
    auto second = queue.pop();
    auto third = queue.pop();
    second->function();
    third->function();
    EXPECT_EQ(ran, (std::vector<std::string>{"serial-1", "parallel-1", "parallel-2"}));
    // Every running task of the receiver counts, whatever its kind.
    queue.complete(*first);
    queue.complete(*second);
    queue.complete(*third);
    EXPECT_EQ(pop_and_run(queue, ran), "serial-2");
}

TEST(TaskQueue, FifoTakesTasksInPushOrderWhateverTheirKind) {
    Fifo_queue queue;
    std::vector<std::string> ran;
    queue.run();
    for (int i = 0; i < 12; ++i) push(queue, ran, std::to_string(i), 1, 5, i % 2);
    std::vector<Fifo_queue::Task> running;
    for (int i = 0; i < 12; ++i) {
        running.push_back(*queue.pop());
        running.back().function();
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
}

TEST(TaskQueue, ClosedQueueRefusesPushesAndGivesNothing) {
    Smart_queue queue;
    std::vector<std::string> ran;
    EXPECT_FALSE(push(queue, ran, "early", 1, 1, 0));  // not yet running
    queue.run();
    EXPECT_TRUE(push(queue, ran, "queued", 1, 1, 0));
    queue.stop();
    EXPECT_FALSE(push(queue, ran, "late", 1, 1, 0));
    EXPECT_FALSE(queue.pop());
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queue.type(), tavin::run::Runnable::non_blocking);
}

// A producer refused for a full sender waits for room instead of retrying:
// asleep in the kernel until half the sender's waiting tasks have started
// (4 starts leave 6 waiting: still asleep; the 5th wakes it), and a stop
// ends the wait with false.
TEST(TaskQueue, ProducerWaitsForRoomUntilHalfItsTasksStartOrTheQueueStops) {
    Smart_queue queue;
    std::vector<std::string> ran;
    queue.run();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(push(queue, ran, "s", 7, 1, 0));
    std::vector<Smart_queue::Task> running;
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        std::atomic<pid_t> waiter{0};
        std::atomic<int> answer{-1};
        std::thread producer([&] {
            waiter = tavin::test::this_thread_id();
            answer = queue.wait_for_room(7) ? 1 : 0;
        });
        ASSERT_TRUE(tavin::test::eventually([&] { return waiter != 0; }));
        EXPECT_TRUE(tavin::test::waits_on_futex(waiter));
        if (stop) {
            queue.stop();
        } else {
            for (int i = 0; i < 4; ++i) running.push_back(*queue.pop());
            EXPECT_TRUE(tavin::test::nothing_within([&] { return answer != -1; }));
            running.push_back(*queue.pop());
        }
        EXPECT_TRUE(tavin::test::eventually([&] { return answer != -1; }));
        producer.join();
        EXPECT_EQ(answer, stop ? 0 : 1);
        // Full again for the stop.
        while (push(queue, ran, "s", 7, 1, 0)) {
        }
    }
    for (auto& task : running) queue.complete(task);
}

// A refused producer that may run tasks runs its sender's oldest ready
// ones itself, in push order, down to half the limit, and leaves the next
// ones to the workers; tasks of its sender that wait for a busy kind-1
// receiver are not ready: it leaves them and sleeps until a stop.
TEST(TaskQueue, RefusedProducerRunsItsSendersOldestReadyTasksInOrder) {
    Smart_queue queue;
    std::vector<std::string> ran;
    const auto run = [](tavin::util::exec::detail::Task_function& function) noexcept { function(); };
    queue.run();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(push(queue, ran, std::to_string(i), 7, 1, 0));
    ASSERT_TRUE(push(queue, ran, "other sender", 8, 1, 0));
    EXPECT_TRUE(queue.wait_for_room(7, run));
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(pop_and_run(queue, ran), "5");

    // Receiver 2 busy with a running kind-1 task: sender 9's kind-1 tasks
    // to it all wait their turn.
    ASSERT_TRUE(push(queue, ran, "busy", 3, 2, 1));
    std::vector<Smart_queue::Task> running;
    while (auto task = queue.pop()) {
        running.push_back(std::move(*task));
        if (running.back().second_key == 2) break;
    }
    ran.clear();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(push(queue, ran, "serial", 9, 2, 1));
    std::atomic<pid_t> waiter{0};
    std::atomic<int> answer{-1};
    std::thread producer([&] {
        waiter = tavin::test::this_thread_id();
        answer = queue.wait_for_room(9, run) ? 1 : 0;
    });
    ASSERT_TRUE(tavin::test::eventually([&] { return waiter != 0; }));
    EXPECT_TRUE(tavin::test::waits_on_futex(waiter));
    queue.stop();
    producer.join();
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(ran.empty());
}

// A stop waits for a task a producer runs while it waits for room, as it
// does for the workers' tasks.
TEST(TaskQueue, StopWaitsForATaskAProducerRuns) {
    Smart_queue queue;
    tavin::test::Gate gate;
    std::atomic<bool> ended{false};
    queue.run();
    ASSERT_TRUE(queue.push([&] { EXPECT_TRUE(gate.pass()); ended = true; }, 7, 1, 0));
    for (int i = 1; i < 10; ++i) ASSERT_TRUE(queue.push([] {}, 7, 1, 0));
    std::thread producer([&] {
        queue.wait_for_room(7, [](tavin::util::exec::detail::Task_function& function) noexcept { function(); });
    });
    ASSERT_TRUE(gate.wait_inside(1));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        queue.stop();
        stopped = true;
    });
    EXPECT_TRUE(tavin::test::nothing_within([&] { return stopped.load(); }));
    gate.open();
    stopper.join();
    EXPECT_TRUE(ended);
    producer.join();
}

// Threads working the queue, closed and joined at the end.
template <int Count>
class Workers {
public:
    explicit Workers(Smart_queue& queue) : queue_(queue) {
        queue_.run();
        for (auto& thread : threads_)
            thread = std::thread([this] { queue_.work([](auto& function) noexcept { function(); }); });
    }
    ~Workers() {
        queue_.stop();
        for (auto& thread : threads_) thread.join();
    }

private:
    Smart_queue& queue_;
    std::thread threads_[Count];
};
using Two_workers = Workers<2>;

// A worker's task keeps the first delivery it pushes for itself; the rules
// of the queue hold around it.
TEST(TaskQueue, DeliveryKeptByAWorkerStillRunsWhenItsTaskWaitsForIt) {
    Smart_queue queue;
    Two_workers workers(queue);
    std::atomic<bool> ran{false};
    std::atomic<bool> seen{false};
    ASSERT_TRUE(queue.push(
        [&] {
            ASSERT_TRUE(queue.push([&] { ran = true; }, 1, 2, 0));
            // The other worker takes it while this task still runs.
            seen = tavin::test::eventually([&] { return ran.load(); });
        },
        0, 1, 0));
    EXPECT_TRUE(tavin::test::eventually([&] { return seen.load(); }));
}

TEST(TaskQueue, DeliveriesOfOneSenderToOneReceiverStartInPushOrderWhenOneIsKept) {
    Smart_queue queue;
    Two_workers workers(queue);
    std::mutex mutex;
    std::vector<std::string> started;
    const auto start = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            started.push_back(name);
        };
    };
    const auto has_started = [&](const std::string& name) {
        std::lock_guard lock(mutex);
        return std::find(started.begin(), started.end(), name) != started.end();
    };
    std::atomic<bool> done{false};
    ASSERT_TRUE(queue.push(
        [&] {
            EXPECT_TRUE(queue.push(start("first"), 1, 2, 0));
            EXPECT_TRUE(queue.push(start("second"), 1, 2, 0));
            // The other worker is free: it must not start the second first.
            EXPECT_TRUE(tavin::test::eventually([&] { return has_started("second"); }));
            done = true;
        },
        0, 1, 0));
    ASSERT_TRUE(tavin::test::eventually([&] { return done.load() && has_started("first"); }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(started, (std::vector<std::string>{"first", "second"}));
}

// A worker keeps its task's first kind-0 delivery of known keys without the
// queue's lock: it still counts as waiting for its sender, and while it runs
// as active for its receiver.
TEST(TaskQueue, DeliveryKeptWithoutTheLockCountsForItsSender) {
    Smart_queue queue;
    Workers<1> worker(queue);  // nobody else takes what the task pushes
    std::atomic<int> ran{0};
    ASSERT_TRUE(queue.push([&] { ++ran; }, 1, 2, 0));  // makes the keys' records
    ASSERT_TRUE(tavin::test::eventually([&] { return ran.load() == 1; }));
    std::vector<bool> accepted;
    std::atomic<bool> pushed{false};
    ASSERT_TRUE(queue.push(
        [&] {
            for (int i = 0; i < 11; ++i) accepted.push_back(queue.push([&] { ++ran; }, 1, 2, 0));
            pushed = true;
        },
        0, 1, 0));
    ASSERT_TRUE(tavin::test::eventually([&] { return pushed.load() && ran.load() == 11; }));
    EXPECT_EQ(accepted, (std::vector<bool>{true, true, true, true, true, true, true, true, true, true, false}));
}

TEST(TaskQueue, KindOneTaskWaitsForARunningKeptTaskOfItsReceiverAndStartsAfterIt) {
    Smart_queue queue;
    Two_workers workers(queue);
    std::atomic<int> warm{0};
    ASSERT_TRUE(queue.push([&] { ++warm; }, 1, 2, 0));  // makes the keys' records
    ASSERT_TRUE(tavin::test::eventually([&] { return warm.load() == 1; }));
    std::atomic<bool> kept_runs{false}, kept_may_end{false}, kept_ended{false};
    std::atomic<bool> serial_ran{false}, overlapped{false};
    ASSERT_TRUE(queue.push(
        [&] {
            queue.push(
                [&] {
                    kept_runs = true;
                    tavin::test::eventually([&] { return kept_may_end.load(); });
                    kept_ended = true;
                },
                1, 2, 0);
        },
        0, 1, 0));
    ASSERT_TRUE(tavin::test::eventually([&] { return kept_runs.load(); }));
    ASSERT_TRUE(queue.push(
        [&] {
            overlapped = !kept_ended.load();
            serial_ran = true;
        },
        3, 2, 1));
    EXPECT_FALSE(tavin::test::eventually([&] { return serial_ran.load(); }, std::chrono::milliseconds(50)));
    kept_may_end = true;
    ASSERT_TRUE(tavin::test::eventually([&] { return serial_ran.load(); }));
    EXPECT_FALSE(overlapped);
}

// Two chains of hops, each hop pushed by the one before it (so kept by its
// worker), alternate between a serial receiver they share and a parallel
// one of their own: the kept serial hop starts without the lock and its
// node serves the next kept hop. Every hop runs, and the shared receiver
// never runs two at once.
TEST(TaskQueue, ChainsOfKeptSerialAndParallelHopsRunWholeAndOneAtATimeOnTheSerialReceiver) {
    Smart_queue queue;
    Two_workers workers(queue);
    constexpr int hops = 2000;
    constexpr std::uint32_t shared = 5;
    std::atomic<int> on_shared{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> ran[2] = {0, 0};
    std::function<void(int, int)> hop = [&](int chain, int i) {
        ++ran[chain];
        if (i == hops) return;
        const auto sender = static_cast<std::uint32_t>(10 + chain);
        if (i % 2 == 0) {
            EXPECT_TRUE(queue.push(
                [&, chain, i] {
                    if (on_shared.fetch_add(1) != 0) overlapped = true;
                    hop(chain, i + 1);
                    on_shared.fetch_sub(1);
                },
                sender, shared, 1));
        } else {
            EXPECT_TRUE(queue.push([&, chain, i] { hop(chain, i + 1); }, sender, 20 + chain, 0));
        }
    };
    for (int chain = 0; chain < 2; ++chain) ASSERT_TRUE(queue.push([&, chain] { hop(chain, 0); }, 30, 31, 0));
    ASSERT_TRUE(tavin::test::eventually([&] { return ran[0].load() == hops + 1 && ran[1].load() == hops + 1; },
                                        std::chrono::seconds(20)));
    EXPECT_FALSE(overlapped);
}

} // namespace
