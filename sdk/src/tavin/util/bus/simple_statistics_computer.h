#pragma once
// tavin::util::bus::Simple_statistics_computer: the statistics policy of a
// bus that counts every keyed delivery per path in time windows of a set
// length. Windows are driven by ticks (on_tick, connected to the process
// period timer by the owner): the first tick opens a window; the first tick
// more than one interval after a window's start closes it, keeps it as the
// last window and opens the next. Only the last closed window is reported.
//
// Thread-safe: deliveries are counted from any sending thread and ticks
// arrive on the timer's thread. One mutex guards the interval, both window
// pointers and the counters of the open window; a message's size is
// computed before that mutex is taken, so concurrent senders only
// serialise for the lookup and the two additions.

#include <cstdint>
#include <memory>
#include <mutex>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/util/bus/path_based_statistics.h"

namespace tavin::util::bus {

template <typename Statistics>
class Simple_statistics_computer {
public:
    using Statistics_type = Statistics;
    using Path_element = typename Statistics::Path_element_type;
    using Path_statistics = typename Statistics::Path_statistics_type;
    using Size_computer = typename Path_statistics::Size_computer_type;

    // True for computers that count deliveries (the owner reports them).
    static constexpr bool computes_statistics = true;

    Simple_statistics_computer() = default;
    Simple_statistics_computer(const Simple_statistics_computer&) = delete;
    Simple_statistics_computer& operator=(const Simple_statistics_computer&) = delete;

    // The window length; 5 s until set. The owner passes a strictly
    // positive duration.
    void set_interval(const boost::posix_time::time_duration& interval) {
        std::lock_guard lock(mutex_);
        interval_ = interval;
    }
    boost::posix_time::time_duration interval() const {
        std::lock_guard lock(mutex_);
        return interval_;
    }

    // The window clock: opens the first window, and closes the open window
    // once more than one interval has passed since it opened.
    void on_tick(const boost::posix_time::ptime& now) {
        std::lock_guard lock(mutex_);
        if (!current_) {
            current_ = make_path_statistics<Statistics>(now);
        } else if (now - current_->start > interval_) {
            current_->end = now;
            last_ = std::move(current_);
            current_ = make_path_statistics<Statistics>(now);
        }
    }

    // Counts one delivery of the message on the path (sender, receiver) in
    // the open window; nothing before the first tick.
    template <typename Message>
    void count(Path_element sender, Path_element receiver, const Message& message) {
        count_measured(sender, receiver, measure(message));
    }

    // The size of a message, once for all the receivers of one send.
    template <typename Message>
    std::uint64_t measure(const Message& message) const {
        return Size_computer{}(message);
    }

    // Counts one delivery of a message of the measured size.
    void count_measured(Path_element sender, Path_element receiver, std::uint64_t size) {
        std::lock_guard lock(mutex_);
        if (!current_) return;
        current_->paths[{sender, receiver}].add(size);
    }

    // The most recently closed window, or empty before the first one closed.
    std::shared_ptr<const Statistics> last_statistics() const {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    mutable std::mutex mutex_;
    boost::posix_time::time_duration interval_ = boost::posix_time::microseconds(5'000'000);
    std::shared_ptr<Statistics> last_;
    std::shared_ptr<Statistics> current_;
};

} // namespace tavin::util::bus
