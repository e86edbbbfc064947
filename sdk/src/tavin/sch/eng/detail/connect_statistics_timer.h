#pragma once
// Drives the statistics windows of an engine's back bus by the ticks of a
// period timer. Do not include directly outside the engine.

#include <memory>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/signals2/signal.hpp>

#include "tavin/util/period_timer.h"

namespace tavin::sch::eng::detail {

// Connects the computer's on_tick to the timer's ticks for as long as the
// owner (the back bus holding the computer) lives: a tick keeps the owner
// alive while it runs, and once the owner is gone the connection ends.
template <typename Computer, typename Owner>
boost::signals2::scoped_connection connect_statistics_timer(util::Period_timer& timer, Computer& computer,
                                                            const std::shared_ptr<Owner>& owner) {
    using Slot = util::Period_timer::Signal::slot_type;
    Computer* target = &computer;
    return timer.signal().connect(
        Slot([target](const boost::posix_time::ptime& now) { target->on_tick(now); }).track_foreign(owner));
}

} // namespace tavin::sch::eng::detail
