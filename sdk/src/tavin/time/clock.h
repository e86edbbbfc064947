#pragma once
// tavin::time::Clock: a source of the current time, injectable wherever
// time matters (period timer, rate limiters) so that tests control it.

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace tavin::time {

class Clock {
public:
    virtual ~Clock() = default;
    virtual boost::posix_time::ptime now() = 0;
};

} // namespace tavin::time
