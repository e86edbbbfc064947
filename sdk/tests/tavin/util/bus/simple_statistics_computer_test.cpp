#include "tavin/util/bus/simple_statistics_computer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include "support/sized_message_statistics.h"

namespace {

using boost::posix_time::milliseconds;
using boost::posix_time::ptime;
using boost::posix_time::seconds;

using tavin::test::Sized_message;
using Computer = tavin::test::Sized_message_computer;

const ptime t0(boost::gregorian::date(2026, 1, 1));

// Ticks every 0.25 s from t0, like the process period timer.
class Fake_tick_source {
public:
    void connect(Computer& computer) {
        signal_.connect([&computer](const ptime& now) { computer.on_tick(now); });
    }
    // Emits the next tick and returns its time.
    ptime tick() {
        const ptime now = t0 + milliseconds(250 * ticks_++);
        signal_(now);
        return now;
    }

private:
    boost::signals2::signal<void(const ptime&)> signal_;
    long ticks_ = 0;
};

TEST(SimpleStatisticsComputer, WindowClosesAtFirstTickAfterInterval) {
    Computer computer;
    computer.set_interval(seconds(5));
    Fake_tick_source ticks;
    ticks.connect(computer);

    // 5 messages of 100 bytes after each tick from 0 s to 5.0 s: 105 in all.
    for (int i = 0; i <= 20; ++i) {
        ticks.tick();
        EXPECT_EQ(computer.last_statistics(), nullptr) << "closed before 5.25 s";
        for (int m = 0; m < 5; ++m) computer.count(3, 7, Sized_message{100});
    }
    EXPECT_EQ(ticks.tick(), t0 + milliseconds(5250));

    const auto window = computer.last_statistics();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->start, t0);
    ASSERT_TRUE(window->end.has_value());
    EXPECT_EQ(*window->end, t0 + milliseconds(5250));
    ASSERT_EQ(window->paths.size(), 1u);
    const auto& path = window->paths.at({3u, 7u});
    EXPECT_EQ(path.message_count, 105u);
    EXPECT_EQ(path.byte_total, 10500u);
}

TEST(SimpleStatisticsComputer, CountsOnlyInsideWindowsAndKeepsClosedWindowsUnchanged) {
    Computer computer;
    computer.set_interval(milliseconds(500));
    Fake_tick_source ticks;
    ticks.connect(computer);

    computer.count(1, 2, Sized_message{10});  // no window yet: lost
    ticks.tick();                             // 0.0 opens the first window
    computer.count(1, 2, Sized_message{10});
    computer.count(2, 1, Sized_message{0});
    ticks.tick();  // 0.25
    ticks.tick();  // 0.5: not strictly more than the interval
    EXPECT_EQ(computer.last_statistics(), nullptr);
    ticks.tick();  // 0.75 closes it
    const auto first = computer.last_statistics();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->paths.at({1u, 2u}).message_count, 1u);
    EXPECT_EQ(first->paths.at({1u, 2u}).byte_total, 10u);
    EXPECT_EQ(first->paths.at({2u, 1u}).message_count, 1u);
    EXPECT_EQ(first->paths.at({2u, 1u}).byte_total, 0u);

    // Counts of the open window change neither the closed one nor the report.
    computer.count(1, 2, Sized_message{10});
    EXPECT_EQ(computer.last_statistics(), first);
    EXPECT_EQ(first->paths.at({1u, 2u}).message_count, 1u);

    ticks.tick();  // 1.0
    ticks.tick();  // 1.25
    ticks.tick();  // 1.5 closes the second window
    const auto second = computer.last_statistics();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->start, t0 + milliseconds(750));
    EXPECT_EQ(second->paths.count({2u, 1u}), 0u) << "a path without messages disappears";
    EXPECT_EQ(second->paths.at({1u, 2u}).message_count, 1u);
    EXPECT_EQ(first->paths.size(), 2u);
}

// A message whose size can only be computed once a tick has gone through:
// a computer that measured sizes under its own lock would never let the
// tick through, and the wait below would run into its bound.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool counting = false;
    bool ticked = false;
};
Gate* gate = nullptr;

struct Gated_size {
    std::uint64_t operator()(const Sized_message& message) const {
        std::unique_lock lock(gate->mutex);
        gate->counting = true;
        gate->changed.notify_all();
        gate->changed.wait_for(lock, std::chrono::seconds(10), [] { return gate->ticked; });
        return message.size;
    }
};

TEST(SimpleStatisticsComputer, MeasuresMessageSizeOutsideItsLock) {
    using Gated_window = tavin::util::bus::Path_based_statistics<unsigned, tavin::util::bus::Simple_path_statistics<Gated_size>>;
    tavin::util::bus::Simple_statistics_computer<Gated_window> computer;
    Gate local_gate;
    gate = &local_gate;
    computer.on_tick(t0);

    std::thread sender([&] { computer.count(1, 2, Sized_message{42}); });
    {
        std::unique_lock lock(local_gate.mutex);
        local_gate.changed.wait(lock, [&] { return local_gate.counting; });
    }
    const auto before = std::chrono::steady_clock::now();
    computer.on_tick(t0 + seconds(1));  // must not wait for the size computation
    {
        std::lock_guard lock(local_gate.mutex);
        local_gate.ticked = true;
    }
    local_gate.changed.notify_all();
    sender.join();
    gate = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

struct Totals {
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;
};

// Runs one thread per sender (`send(s)` does its counting) while this thread
// alone closes windows, so after each tick the last window is the one that
// tick closed; sums every closed window, handing each path to `check`.
template <class Send, class Check>
Totals sum_windows_while_sending(Computer& computer, unsigned senders, Send send, Check check) {
    std::atomic<unsigned> running{senders};
    std::vector<std::thread> threads;
    for (unsigned s = 0; s < senders; ++s) {
        threads.emplace_back([&, s] {
            send(s);
            --running;
        });
    }
    Totals totals;
    long step = 1;
    auto close_window = [&] {
        computer.on_tick(t0 + milliseconds(2 * step++));
        for (const auto& [key, counters] : computer.last_statistics()->paths) {
            check(key, counters);
            totals.messages += counters.message_count;
            totals.bytes += counters.byte_total;
        }
    };
    while (running > 0) close_window();
    for (auto& thread : threads) thread.join();
    close_window();
    return totals;
}

TEST(SimpleStatisticsComputer, LosesNoCountAcrossConcurrentRotations) {
    Computer computer;
    computer.set_interval(milliseconds(1));
    computer.on_tick(t0);

    constexpr unsigned senders = 4;
    constexpr int per_sender = 20000;
    const auto totals = sum_windows_while_sending(
        computer, senders,
        [&](unsigned s) {
            for (int i = 0; i < per_sender; ++i) computer.count(s, 99, Sized_message{1});
        },
        [](const auto&, const auto&) {});
    EXPECT_EQ(totals.messages, std::uint64_t{senders} * per_sender);
    EXPECT_EQ(totals.bytes, totals.messages);
}

// Senders that looked their path up once count without the computer's
// locks; those that name the path each time share the same counters.
TEST(SimpleStatisticsComputer, CountsLookedUpPathsWithoutLossAcrossRotations) {
    Computer computer;
    computer.set_interval(milliseconds(1));
    auto* const path = computer.path_counter(0, 99);
    EXPECT_EQ(computer.path_counter(0, 99), path);
    EXPECT_NE(computer.path_counter(99, 0), path);
    computer.count_measured(path, 3);  // no window yet: lost
    computer.on_tick(t0);

    constexpr unsigned senders = 4;
    constexpr int per_sender = 20000;
    const auto totals = sum_windows_while_sending(
        computer, senders,
        [&](unsigned s) {
            auto* const own = computer.path_counter(s, 99);
            for (int i = 0; i < per_sender; ++i) {
                if (s % 2 == 0)
                    computer.count_measured(own, 3);
                else
                    computer.count(s, 99, Sized_message{3});
            }
        },
        [](const auto& key, const auto& counters) {
            EXPECT_LT(key.first, unsigned{senders});
            EXPECT_GT(counters.message_count, 0u) << "only paths that carried a message";
        });
    EXPECT_EQ(totals.messages, std::uint64_t{senders} * per_sender);
    EXPECT_EQ(totals.bytes, 3 * totals.messages);
}

} // namespace
