/*
 * Checks that Request_counter hands out 1, 2, 3 and so on, refuses to go past the largest 32-bit
 * Id, and gives distinct numbers to concurrent callers. A reset brings it back to the start from
 * any of these states.
 */
#include "tavin/msg/controlmessages/v1/request_counter.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tavin/core/exception.h"

namespace {

using tavin::msg::controlmessages::v1::Request_counter;

TEST(RequestCounter, CountsFromOneAndStartsAgainAfterReset) {
    Request_counter counter;
    EXPECT_EQ(counter.last(), 0);
    EXPECT_EQ(counter.next(), 1);
    EXPECT_EQ(counter.next(), 2);
    EXPECT_EQ(counter.last(), 2);
    counter.reset();
    EXPECT_EQ(counter.last(), 0);
    EXPECT_EQ(counter.next(), 1);
}

TEST(RequestCounter, RefusesNumbersBeyondTheLargestId) {
    // The constructor takes the last number handed out, so just one more is left before the limit.
    Request_counter counter(2147483646);
    EXPECT_EQ(counter.next(), 2147483647);
    EXPECT_EQ(counter.last(), 2147483647);
    // Never a wrapped, negative Id.
    EXPECT_THROW(counter.next(), tavin::Bad_cast_to);
    EXPECT_THROW(counter.next(), tavin::Bad_cast_to);
    // After a refused next() the counter stays exhausted, and last() throws as well until reset()
    // is called.
    EXPECT_THROW(counter.last(), tavin::Bad_cast_to);
    counter.reset();
    EXPECT_EQ(counter.next(), 1);
}

TEST(RequestCounter, ConcurrentSendersGetDistinctNumbers) {
    Request_counter counter;
    constexpr int threads = 4;
    constexpr int per_thread = 2000;
    std::vector<std::vector<std::int32_t>> numbers(threads);
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back([&, t] {
            // Each thread appends to its own vector, and the outer vector is sized beforehand, so
            // the counter is the only object the threads change together.
            for (int i = 0; i < per_thread; ++i) numbers[t].push_back(counter.next());
        });
    for (auto& sender : senders) sender.join();

    std::vector<std::int32_t> all;
    for (const auto& part : numbers) all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(threads * per_thread));
    // Sorted, the 8000 numbers must be exactly 1 to 8000; a duplicate or a gap would shift an
    // entry.
    for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<std::int32_t>(i + 1));
}

} // namespace
