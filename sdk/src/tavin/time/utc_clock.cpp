/*
 * Reads the system clock in UTC through Boost's microsecond clock, keeping no state.
 */
#include "tavin/time/utc_clock.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace tavin::time {

boost::posix_time::ptime Utc_clock::now() { return boost::posix_time::microsec_clock::universal_time(); }

} // namespace tavin::time
