/*
 * Subscribes to the process-wide timer, collects at least three ticks and checks their spacing and
 * that they carry the current UTC time. The slot and the test share the tick list under one mutex,
 * with a condition variable to end the wait.
 */
#include "tavin/util/period_timer_singleton.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include "tavin/util/period_timer.h"

namespace tavin::util {
namespace {

TEST(PeriodTimerSingleton, TheProcessTimerTicksEveryQuarterSecondInUtc) {
    auto timer = Period_timer_singleton::instance();
    EXPECT_EQ(Period_timer_singleton::peek(), timer);

    std::mutex mutex;
    std::condition_variable ticked;
    std::vector<boost::posix_time::ptime> ticks;
    // Declared after the locals its slot captures, so a failed ASSERT that returns early
    // disconnects before they are destroyed.
    boost::signals2::scoped_connection connection = timer->signal().connect([&](const boost::posix_time::ptime& now) {
        std::lock_guard lock(mutex);
        ticks.push_back(now);
        ticked.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ticked.wait_for(lock, std::chrono::seconds(10), [&] { return ticks.size() >= 3; }));
    }
    connection.disconnect();
    std::lock_guard lock(mutex);
    // Read while holding the lock, after the last tick was stored, so the difference to that tick
    // should not be negative.
    const auto utc = boost::posix_time::microsec_clock::universal_time();
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const auto interval = ticks[i] - ticks[i - 1];
        // A quarter second is 250 ms; the bound allows 10 ms of jitter.
        EXPECT_GE(interval, boost::posix_time::milliseconds(240));
        EXPECT_LT(interval, boost::posix_time::seconds(5));  // generous: a loaded machine may be slow
    }
    EXPECT_LT(utc - ticks.back(), boost::posix_time::seconds(5));
    EXPECT_GE(utc - ticks.back(), boost::posix_time::time_duration(0, 0, 0));
}

} // namespace
} // namespace tavin::util
