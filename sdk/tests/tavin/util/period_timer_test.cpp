/*
 * Runs period timers on a small thread pool with a clock that numbers its readings, and checks the
 * pace of the emissions, prompt destruction and the refusal of bad arguments. Receivers run on
 * other threads than the test, so what they record is kept under a mutex or in atomics. The tests
 * treat two kinds of exception from a receiver differently: a standard one leaves the timer
 * running, any other ends its loop.
 */
#include "tavin/util/period_timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/log_capture.h"
#include "tavin/core/exception.h"
#include "tavin/ext/bst/asio/io_service_context.h"

namespace tavin::util {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// A clock that counts its readings and reports a fixed day plus that count
// in seconds, so each emission can be traced to its reading.
class Counting_clock : public time::Clock {
public:
    // The count goes up before it is used, so the first reading is 00:00:01 and consecutive
    // readings lie exactly one second apart.
    boost::posix_time::ptime now() override {
        return boost::posix_time::ptime(boost::gregorian::date(2026, 1, 1), boost::posix_time::seconds(++readings));
    }
    std::atomic<int> readings{0};
};

// Keeps the emitted time and the steady arrival time of each call under one mutex, so the same
// index in both vectors belongs to the same emission.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<boost::posix_time::ptime> times;
    std::vector<Steady::time_point> at;

    void operator()(const boost::posix_time::ptime& time) {
        std::lock_guard lock(mutex);
        times.push_back(time);
        at.push_back(Steady::now());
        changed.notify_all();
    }
    // Returns false if fewer than n emissions arrive within 10 seconds; more than n also counts as
    // success.
    bool wait_for_count(std::size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return times.size() >= n; });
    }
};

TEST(PeriodTimer, EmitsTheClockTimeAboutFourTimesASecond) {
    auto pool = std::make_shared<ext::bst::asio::Io_service_context>(2);
    auto clock = std::make_shared<Counting_clock>();
    Recorder recorder;
    std::atomic<int> throwing_calls{0};
    {
        Period_timer timer(clock, 0.25, pool);
        // A receiver that throws a standard exception stops neither the
        // other receivers nor the timer.
        timer.signal().connect([&](const boost::posix_time::ptime&) {
            ++throwing_calls;
            throw std::runtime_error("receiver broke");
        });
        // Wrapped in a lambda because a signal copies its slots, and a Recorder, holding a mutex,
        // cannot be copied.
        timer.signal().connect([&](const boost::posix_time::ptime& time) { recorder(time); });
        ASSERT_TRUE(recorder.wait_for_count(6));
    }
    std::lock_guard lock(recorder.mutex);
    // Five periods between the first and the sixth emission.
    const auto span = recorder.at[5] - recorder.at[0];
    // Five periods of 250 ms make 1250 ms; the lower bound leaves 50 ms for jitter, the upper one
    // allows for a loaded machine.
    EXPECT_GE(span, 1200ms);
    EXPECT_LE(span, 4s);
    // Exactly one second between neighbours means one clock reading per emission, with none lost
    // or sent twice.
    for (std::size_t i = 1; i < recorder.times.size(); ++i)
        EXPECT_EQ(recorder.times[i] - recorder.times[i - 1], boost::posix_time::seconds(1));
    // The throwing receiver was connected first and so is called first: by the sixth recorded
    // emission it has thrown six times.
    EXPECT_GE(throwing_calls, 6);
}

TEST(PeriodTimer, DestroyedPromptlyRightAfterConstruction) {
    auto pool = std::make_shared<ext::bst::asio::Io_service_context>(2);
    // Repeated because destruction may meet the timer at different points of its start on the
    // pool.
    for (int i = 0; i < 20; ++i) {
        const auto begin = Steady::now();
        { Period_timer timer(std::make_shared<Counting_clock>(), 0.25, pool); }
        EXPECT_LT(Steady::now() - begin, 1s);
    }
    EXPECT_EQ(pool->blocked_count(), 0u);
}

TEST(PeriodTimer, DestroyedPromptlyAfterItsStepThrew) {
    test::Log_capture capture;
    auto pool = std::make_shared<ext::bst::asio::Io_service_context>(2);
    std::atomic<int> calls{0};
    // The optional lets the test destroy the timer at a chosen moment, while the call counter and
    // the log capture still exist.
    std::optional<Period_timer> timer(std::in_place, std::make_shared<Counting_clock>(), 0.25, pool);
    // Not a standard exception: it leaves the emission and ends the loop.
    timer->signal().connect([&](const boost::posix_time::ptime&) {
        ++calls;
        throw 1;
    });
    const char* line = "Error while running the blocking runnable: unknown exception";
    // The log line shows that the loop has ended, so the reset below meets a timer whose loop is
    // already gone.
    ASSERT_TRUE(tavin::test::eventually([&] { return logged(capture, log::Severity::Warning, line); }));
    const auto begin = Steady::now();
    timer.reset();
    EXPECT_LT(Steady::now() - begin, 1s);
    // A second call would mean that the loop went on after the exception.
    EXPECT_EQ(calls, 1);
}

// Each construction spoils one argument and keeps the other two valid, so the exception can be
// traced to that argument.
TEST(PeriodTimer, RefusesEmptyClockAndBadPeriod) {
    auto pool = std::make_shared<ext::bst::asio::Io_service_context>(1);
    EXPECT_THROW(Period_timer(nullptr, 0.25, pool), Invalid_pointer);
    EXPECT_THROW(Period_timer(std::make_shared<Counting_clock>(), -1.0, pool), Bad_cast_to);
    EXPECT_THROW(Period_timer(std::make_shared<Counting_clock>(), 0.25, nullptr), Invalid_pointer);
}

} // namespace
} // namespace tavin::util
