#pragma once
// tavin::time::Utc_clock: the current UTC time of the system clock with
// microsecond resolution.

#include "tavin/time/clock.h"

namespace tavin::time {

class Utc_clock : public Clock {
public:
    boost::posix_time::ptime now() override;
};

} // namespace tavin::time
