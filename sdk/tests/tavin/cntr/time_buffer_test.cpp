/*
 * Checks a buffer that holds values by time and hands out those that are due. Entries go in as
 * maps and come out through extract_until, which removes what it returns, so the tests drain the
 * buffer to see what was left. The last test shares one buffer between two threads through a
 * holder reached with write() and read().
 */
#include "tavin/cntr/time_buffer.h"

#include <string>
#include <thread>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cntr {
namespace {

namespace pt = boost::posix_time;
using Buffer = Time_buffer<std::string>;

pt::ptime at_ms(int ms) { return pt::ptime(boost::gregorian::date(2024, 5, 1)) + pt::milliseconds(ms); }

// Entries "10", "20", ... at 10 ms, 20 ms, ...
Buffer::Map entries(std::initializer_list<int> ms) {
    Buffer::Map map;
    for (int m : ms) map.emplace(at_ms(m), std::to_string(m));
    return map;
}

// The limit is inclusive: with 10, 20 and 30 held, extracting until 20 returns 10 and 20 and
// leaves 30.
TEST(TimeBuffer, ExtractsWhatIsDue) {
    struct Case {
        const char* name;
        std::initializer_list<int> held;
        int until;
        std::initializer_list<int> extracted;
        std::initializer_list<int> left;
    };
    const Case cases[] = {
        {"empty buffer", {}, 10, {}, {}},
        {"before the first entry", {10, 20}, 9, {}, {10, 20}},
        {"equal to an entry", {10, 20, 30}, 20, {10, 20}, {30}},
        {"between entries", {10, 20, 30}, 25, {10, 20}, {30}},
        {"after the last entry", {10, 20}, 99, {10, 20}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer;
        buffer.insert(entries(c.held));
        EXPECT_EQ(buffer.extract_until(at_ms(c.until)), entries(c.extracted));
        // No case holds anything this early, so the result must be empty and the buffer unchanged
        // for the final drain.
        EXPECT_EQ(buffer.extract_until(at_ms(0)), Buffer::Map());
        EXPECT_EQ(buffer.extract_until(at_ms(1000)), entries(c.left));
    }
}

// A failed insert is not undone: 10 goes in, the clash at 20 throws, 30 is not added, and the
// value already held at 20 stays.
TEST(TimeBuffer, StopsInsertingAtATimeAlreadyHeld) {
    Buffer buffer;
    buffer.insert(entries({20}));
    auto more = entries({10, 20, 30});
    more[at_ms(20)] = "other";
    EXPECT_THROW(buffer.insert(std::move(more)), Map_insertion_failure);
    EXPECT_EQ(buffer.size(), 2u);
    EXPECT_EQ(buffer.extract_until(at_ms(1000)), entries({10, 20}));
}

TEST(TimeBuffer, ReportsItsExtent) {
    Buffer buffer;
    EXPECT_EQ(buffer.interval(), std::nullopt);
    buffer.insert(entries({30, 10}));
    EXPECT_EQ(buffer.interval(), (Buffer::Interval{at_ms(10), at_ms(30)}));
    buffer.insert(entries({20}));
    EXPECT_EQ(buffer.interval(), (Buffer::Interval{at_ms(10), at_ms(30)}));
    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.interval(), std::nullopt);
}

// The reader fills the shared holder while the receiver drains it: every
// message comes out once, in time order.
TEST(TimeBuffer, SharedHolderLosesNothingBetweenThreads) {
    auto holder = std::make_shared<Base_type_time_buffer_safe>(std::make_shared<Base_type_time_buffer>());
    constexpr int windows = 200;
    constexpr int per_window = 10;
    std::thread reader([&] {
        for (int w = 0; w < windows; ++w) {
            Base_type_time_buffer::Map window;
            for (int i = 0; i < per_window; ++i) {
                auto message = std::make_shared<pb::container::v1::BaseType>();
                message->set_sourceid(std::to_string(w * per_window + i));
                window.emplace(at_ms(w * per_window + i),
                               std::make_shared<Reader_writer_safe<pb::container::v1::BaseType>>(message));
            }
            holder->write()->insert(std::move(window));
            (void)holder->read()->interval();
        }
    });
    std::vector<int> seen;
    // The deadline turns a lost message into a failed size check instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int clock = 0;
    while (seen.size() < windows * per_window && std::chrono::steady_clock::now() < deadline) {
        // Steps of 7 ms cut through the 10 ms windows: a drain at 7 takes at most 0 to 7 and
        // leaves 8 and 9 for the next.
        clock += 7;
        for (auto& [time, message] : holder->write()->extract_until(at_ms(clock)))
            seen.push_back(std::stoi(message->read()->sourceid()));
        std::this_thread::yield();
    }
    // Joined before the assertion, because ASSERT_EQ returns on failure and destroying a joinable
    // thread terminates the program.
    reader.join();
    ASSERT_EQ(seen.size(), std::size_t(windows * per_window));
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], int(i));
}

} // namespace
} // namespace tavin::cntr
