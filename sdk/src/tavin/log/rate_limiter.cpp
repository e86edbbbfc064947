/*
 * Counts occurrences and lets one through when the interval since the last passed one is over.
 * With an interval of 10 seconds and occurrences at 0, 3, 7 and 12, the first passes with 1, the
 * next two are held back, and the last passes with 3.
 */
#include "tavin/log/rate_limiter.h"

#include <limits>

#include "tavin/time/utc_clock.h"

namespace tavin::log {

namespace {

std::shared_ptr<time::Clock> system_utc_clock() {
    static const std::shared_ptr<time::Clock> clock = std::make_shared<time::Utc_clock>();
    return clock;
}

} // namespace

Rate_limiter::Rate_limiter(boost::posix_time::time_duration interval, std::shared_ptr<time::Clock> clock)
    : interval_(interval),
      last_(boost::posix_time::neg_infin),
      clock_(clock ? std::move(clock) : system_utc_clock()) {}

Rate_limiter::Decision Rate_limiter::permit() {
    // The count stops at its maximum instead of overflowing.
    if (count_ < std::numeric_limits<std::int32_t>::max()) ++count_;
    const auto multiplicity = static_cast<std::uint32_t>(count_);
    const boost::posix_time::ptime now = clock_->now();
    // Special values follow date-time arithmetic: a last time of negative
    // infinity gives an infinite elapsed time; not-a-date-time passes too.
    const boost::posix_time::time_duration elapsed = now - last_;
    if (elapsed.is_not_a_date_time() || interval_.is_not_a_date_time() || elapsed >= interval_) {
        last_ = now;
        count_ = 0;
        return {true, multiplicity};
    }
    return {false, multiplicity};
}

// Overwrites both fields whatever they held, so an entry disabled before can come out enabled; the
// severity stays.
void Rate_limiter::apply(Entry& entry) {
    const Decision decision = permit();
    entry.enabled = decision.permitted;
    entry.multiplicity = decision.multiplicity;
}

} // namespace tavin::log
