/*
 * Checks that timer ticks close statistics windows and that the connection ends with its owner. A
 * clock that advances a second per reading closes a 5 s window within milliseconds; the test then
 * drops the owner and waits for the connection to go.
 */
#include "tavin/sch/eng/detail/connect_statistics_timer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/sized_message_statistics.h"
#include "tavin/time/clock.h"

namespace {

using boost::posix_time::ptime;

using tavin::test::Sized_message;
using Computer = tavin::test::Sized_message_computer;

// Each reading is one second after the previous one, so windows of 5 s
// rotate after a few real milliseconds.
class Stepping_clock : public tavin::time::Clock {
public:
    // Post-increment: the first reading is the start itself, the next one second later. The atomic
    // counter gives every reading its own second, even across threads.
    ptime now() override { return start_ + boost::posix_time::seconds(ticks_++); }

private:
    const ptime start_{boost::gregorian::date(2026, 1, 1)};
    std::atomic<long> ticks_{0};
};

template <typename Condition>
bool wait_for(Condition condition) {
    return tavin::test::eventually(std::move(condition), std::chrono::seconds(10));
}

TEST(ConnectStatisticsTimer, TicksRotateWindowsWhileTheOwnerLives) {
    tavin::util::Period_timer timer(std::make_shared<Stepping_clock>(), 0.005);
    auto owner = std::make_shared<Computer>();
    owner->set_interval(boost::posix_time::seconds(5));
    auto connection = tavin::sch::eng::detail::connect_statistics_timer(timer, *owner, owner);

    ASSERT_TRUE(wait_for([&] {
        // Counts on every poll, so there is traffic whichever window closes.
        owner->count(1, 2, Sized_message{10});
        return owner->last_statistics() != nullptr;
    }));
    const auto window = owner->last_statistics();
    // Readings fall on whole seconds, so 6 s is the only length both bounds allow.
    EXPECT_GT(window->end.value() - window->start, boost::posix_time::seconds(5));
    EXPECT_LE(window->end.value() - window->start, boost::posix_time::seconds(6));

    std::weak_ptr<Computer> watch = owner;
    owner.reset();
    // A tick under way holds the owner until it returns.
    EXPECT_TRUE(wait_for([&] { return watch.expired(); })) << "the connection does not keep the owner";
    EXPECT_TRUE(wait_for([&] { return !connection.connected(); }));
}

} // namespace
