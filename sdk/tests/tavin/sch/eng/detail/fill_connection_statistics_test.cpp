/*
 * Checks how a closed statistics window becomes a protobuf response with one record per
 * connection. The first test drives a real computer with ticks and counts and converts its last
 * window; the others build windows by hand, so that byte totals and durations can take extreme
 * values. A lookup object turns the two pipe ids of a path into component and pipe names, so each
 * id in a window needs an entry there. Rates are totals divided by the window's length, and a
 * failure surfaces as an exception while complete records stay in the response.
 */
#include "tavin/sch/eng/detail/fill_connection_statistics.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

#include <gtest/gtest.h>

#include "support/sized_message_statistics.h"
#include "tavin/core/exception.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using boost::posix_time::milliseconds;
using boost::posix_time::ptime;
using tavin::sch::Instance_id_and_pipe_id;
using tavin::sch::eng::detail::fill_connection_statistics;

using tavin::test::Sized_message;
using Window = tavin::test::Sized_message_window;
using Computer = tavin::test::Sized_message_computer;

// Times are offsets from this fixed instant, so window lengths are exact and do not depend on the
// clock.
const ptime t0(boost::gregorian::date(2026, 1, 1));

// The back bus's id-to-key table: an input pipe "in" (id 4) feeding input
// pipe "x" of component "A" (id 0).
struct Keys {
    std::unordered_map<unsigned, Instance_id_and_pipe_id> table{{4, {"in", ""}}, {0, {"A", "x"}}};
    // at() throws std::out_of_range for an unknown id, which the failure test relies on. The
    // result refers into the table, so it is valid only while this object lives.
    const Instance_id_and_pipe_id& operator()(unsigned id) const { return table.at(id); }
};

TEST(FillConnectionStatistics, ReportsRatesOfTheLastClosedWindow) {
    Computer computer;
    computer.set_interval(boost::posix_time::seconds(5));
    pb::GetConnectionStatisticsResponseMessage response;

    // Ticks every 0.25 s from t0; 105 messages of 100 bytes before 5.25 s.
    for (int tick = 0; tick <= 20; ++tick) {
        // The tick precedes the counts, so messages counted after tick 20 still fall before 5.25
        // s. That tick lies at exactly 5 s, and the checks below show that reaching the interval
        // does not yet close the window.
        computer.on_tick(t0 + milliseconds(250 * tick));
        for (int m = 0; m < 5; ++m) computer.count(4, 0, Sized_message{100});
        // Success with no records is a normal answer: the return value alone does not promise
        // data.
        EXPECT_TRUE(fill_connection_statistics(computer.last_statistics(), Keys{}, response));
        EXPECT_EQ(response.connectionstatistics_size(), 0) << "nothing before the first window closed";
    }
    // This closes the window with 21 * 5 = 105 messages. Over 5.25 s that is 20 messages per
    // second and 10500 / 5.25 = 2000 bytes per second.
    computer.on_tick(t0 + milliseconds(5250));

    ASSERT_TRUE(fill_connection_statistics(computer.last_statistics(), Keys{}, response));
    ASSERT_EQ(response.connectionstatistics_size(), 1);
    const auto& record = response.connectionstatistics(0);
    EXPECT_EQ(record.sourcecomponentname(), "in");
    // An unset string field also reads as "", so presence needs its own check.
    EXPECT_TRUE(record.has_sourcepipename());
    EXPECT_EQ(record.sourcepipename(), "");
    EXPECT_EQ(record.sinkcomponentname(), "A");
    EXPECT_EQ(record.sinkpipename(), "x");
    EXPECT_EQ(record.sourcecomponentid(), 4);
    EXPECT_EQ(record.sinkcomponentid(), 0);
    EXPECT_FLOAT_EQ(record.packetspersecond(), 20.0f);
    EXPECT_EQ(record.bytespersecond(), 2000);
    EXPECT_TRUE(record.IsInitialized());

    // A path that carried nothing in the next window has no record.
    computer.on_tick(t0 + milliseconds(10750));
    // The tick at 10.75 s comes 5.5 s after the last one, so it closes a second window without
    // traffic. A new message keeps the first window's record out of the size check.
    pb::GetConnectionStatisticsResponseMessage next;
    ASSERT_TRUE(fill_connection_statistics(computer.last_statistics(), Keys{}, next));
    EXPECT_EQ(next.connectionstatistics_size(), 0);
}

TEST(FillConnectionStatistics, RoundsByteRatesHalfAwayFromZero) {
    // The first row separates this rounding from half-to-even, which would turn 2.5 into 2. In the
    // last row 2^64 - 1 bytes over 2000 s give about 9223372036854775.8, which rounds up.
    const struct {
        std::uint64_t bytes;
        long window_ms;
        std::int64_t expected;
    } cases[] = {
        {5, 2000, 3},   // 2.5
        {3, 2000, 2},   // 1.5
        {7, 4000, 2},   // 1.75
        {1, 4000, 0},   // 0.25
        {std::numeric_limits<std::uint64_t>::max(), 2'000'000, 9223372036854776},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto window = std::make_shared<Window>();
        window->start = t0;
        window->end = t0 + milliseconds(c.window_ms);
        window->paths[{4u, 0u}].byte_total = c.bytes;
        pb::GetConnectionStatisticsResponseMessage response;
        fill_connection_statistics(std::shared_ptr<const Window>(window), Keys{}, response);
        ASSERT_EQ(response.connectionstatistics_size(), 1);
        EXPECT_EQ(response.connectionstatistics(0).bytespersecond(), c.expected);
    }
}

TEST(FillConnectionStatistics, FailuresThrowAndKeepEarlierRecords) {
    auto make_window = [](std::initializer_list<std::pair<unsigned, unsigned>> paths, std::uint64_t bytes = 1) {
        auto window = std::make_shared<Window>();
        window->start = t0;
        window->end = t0 + milliseconds(1000);
        for (const auto& path : paths) window->paths[path].byte_total = bytes;
        return std::shared_ptr<const Window>(window);
    };
    Keys keys;
    // 2^31 is one more than a signed 32-bit integer holds. It has a key here, so the lookup
    // succeeds and the Bad_cast_to expected below comes from converting the id.
    keys.table.emplace(0x80000000u, Instance_id_and_pipe_id{"big", ""});
    pb::GetConnectionStatisticsResponseMessage response;

    EXPECT_THROW(fill_connection_statistics(make_window({{4u, 9u}}), keys, response), std::out_of_range);
    EXPECT_THROW(fill_connection_statistics(make_window({{0x80000000u, 0u}}), keys, response), tavin::Bad_cast_to);
    EXPECT_EQ(response.connectionstatistics_size(), 0) << "no half-filled record";

    // 2^64 - 1 bytes in a microsecond is beyond the signed 64-bit range.
    auto fast = std::make_shared<Window>();
    fast->start = t0;
    fast->end = t0 + boost::posix_time::microseconds(1);
    // The rate would be about 1.8e25 bytes per second, while the signed limit is about 9.2e18.
    fast->paths[{4u, 0u}].byte_total = std::numeric_limits<std::uint64_t>::max();
    EXPECT_THROW(fill_connection_statistics(std::shared_ptr<const Window>(fast), keys, response), tavin::Bad_cast_to);

    auto open = std::make_shared<Window>();
    // The end stays unset, and a window without an end has no length to divide by.
    open->start = t0;
    EXPECT_THROW(fill_connection_statistics(std::shared_ptr<const Window>(open), keys, response),
                 std::bad_optional_access);

    // Hash order decides which path comes first; whichever fails, the
    // records before it stay.
    try {
        fill_connection_statistics(make_window({{4u, 0u}, {0u, 4u}, {4u, 77u}}), keys, response);
        FAIL();
    } catch (const std::out_of_range&) {
    }
    // Only the path with id 77 fails, so zero, one or two good records can precede it.
    EXPECT_LE(response.connectionstatistics_size(), 2);
    for (const auto& record : response.connectionstatistics()) EXPECT_TRUE(record.IsInitialized());
}

} // namespace
