/*
 * Drives a rate limiter with a hand-set clock, so each hit falls at an exact second and no test
 * sleeps. A table of hits runs through one limiter in order, and each row depends on those before
 * it, because refused hits are counted into the next one that passes. The last test uses the real
 * clock with an interval too long to elapse.
 */
#include "tavin/log/rate_limiter.h"

#include <memory>

#include <gtest/gtest.h>

#include "support/manual_clock.h"

namespace tavin::log {
namespace {

using boost::posix_time::seconds;

struct Hit {
    int at_seconds;
    bool passes;
    unsigned multiplicity;  // checked for passing hits
};

void expect_hits(const std::initializer_list<Hit>& hits, int interval_seconds) {
    auto clock = std::make_shared<test::Manual_clock>();
    const auto start = clock->now();
    Rate_limiter limiter(seconds(interval_seconds), clock);
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.at_seconds);
        clock->set(start + seconds(hit.at_seconds));
        Entry entry(Severity::Warning);
        limiter.apply(entry);
        EXPECT_EQ(entry.enabled, hit.passes);
        if (hit.passes) {
            EXPECT_EQ(entry.multiplicity, hit.multiplicity);
        }
        EXPECT_EQ(entry.severity, Severity::Warning);
    }
}

TEST(RateLimiter, FoldsRepeatsIntoTheMultiplicity) {
    // The hit at 6 s counts itself and the two refused at 1 and 2 s, giving 3; 11 s is exactly 5
    // after 6, so it passes with 2.
    expect_hits({{0, true, 1}, {1, false, 0}, {2, false, 0}, {6, true, 3}, {7, false, 0}, {11, true, 2}}, 5);
}

TEST(RateLimiter, ExactlyOneIntervalLaterPasses) {
    expect_hits({{0, true, 1}, {5, true, 1}, {10, true, 1}}, 5);
}

TEST(RateLimiter, ClockSteppingBackSuppressesUntilTheIntervalHasPassed) {
    expect_hits({{10, true, 1}, {0, false, 0}, {14, false, 0}, {15, true, 3}}, 5);
}

TEST(RateLimiter, ZeroIntervalPassesEverything) {
    expect_hits({{0, true, 1}, {0, true, 1}, {1, true, 1}}, 0);
}

TEST(RateLimiter, SystemClockByDefault) {
    Rate_limiter limiter(boost::posix_time::hours(1));
    EXPECT_TRUE(limiter.permit().permitted);
    const auto second = limiter.permit();
    EXPECT_FALSE(second.permitted);
    EXPECT_EQ(second.multiplicity, 1u);
}

} // namespace
} // namespace tavin::log
