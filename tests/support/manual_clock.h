#pragma once
// A time::Clock that a test sets and moves by hand; starts at 2026-01-01
// 00:00:00. Thread-safe, so code under test may read it on other threads.

#include <mutex>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/time/clock.h"

namespace tavin::test {

class Manual_clock : public time::Clock {
public:
    boost::posix_time::ptime now() override {
        std::lock_guard lock(mutex_);
        return time_;
    }
    void set(const boost::posix_time::ptime& time) {
        std::lock_guard lock(mutex_);
        time_ = time;
    }
    void advance(const boost::posix_time::time_duration& step) {
        std::lock_guard lock(mutex_);
        time_ += step;
    }

private:
    std::mutex mutex_;
    boost::posix_time::ptime time_{boost::gregorian::date(2026, 1, 1), boost::posix_time::seconds(0)};
};

} // namespace tavin::test
