#pragma once
// tavin::log::Rate_limiter: a per-call-site throttle that folds repeated
// occurrences within an interval into the multiplicity of the next line
// that passes.
//
// The first occurrence passes with multiplicity 1; occurrences within the
// interval are suppressed; the first one after the interval passes with the
// number of occurrences since the last line that passed, itself included.
// No lock: the owner calls it under the lock that guards its own state.

#include <cstdint>
#include <memory>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/log/entry.h"
#include "tavin/time/clock.h"

namespace tavin::log {

class Rate_limiter {
public:
    struct Decision {
        bool permitted;
        std::uint32_t multiplicity;
    };

    // Without a clock the limiter reads the system's UTC time.
    explicit Rate_limiter(boost::posix_time::time_duration interval, std::shared_ptr<time::Clock> clock = nullptr);

    Decision permit();
    // Sets the entry's enabled flag and multiplicity from permit().
    void apply(Entry& entry);

private:
    boost::posix_time::time_duration interval_;
    boost::posix_time::ptime last_;
    std::int32_t count_ = 0;
    std::shared_ptr<time::Clock> clock_;
};

} // namespace tavin::log
