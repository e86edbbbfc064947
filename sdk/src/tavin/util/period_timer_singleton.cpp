/*
 * Keeps the process-wide timer in one slot, which builds it on demand from a UTC clock and the
 * fixed period.
 */
#include "tavin/util/period_timer_singleton.h"

#include "tavin/core/singleton_slot.h"
#include "tavin/time/utc_clock.h"
#include "tavin/util/period_timer.h"

namespace tavin::util {
namespace {

constexpr double period_seconds = 0.25;

// Initialised at compile time, so static objects of other files can use the slot during their own
// initialisation.
constinit Singleton_slot<Period_timer> slot;

} // namespace

std::shared_ptr<Period_timer> Period_timer_singleton::instance() {
    return slot.instance([] { return std::make_shared<Period_timer>(std::make_shared<time::Utc_clock>(), period_seconds); });
}

std::shared_ptr<Period_timer> Period_timer_singleton::peek() { return slot.peek(); }

} // namespace tavin::util
