#pragma once
// The identity of this build: the branch and source revision that were built
// and the time the build ran, fixed when the SDK was compiled. The build
// date (years since 2000, month, day) is the program's displayed version.

#include <cstdint>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

namespace tavin::util::app {

struct Build_date {
    std::uint32_t year = 0;  // years since 2000
    std::uint32_t month = 0; // 1 to 12
    std::uint32_t day = 0;   // 1 to 31
};

// The branch of the built source tree, for example "develop".
const std::string& build_branch();
// The built revision: 40 lower-case hexadecimal digits.
const std::string& build_revision();
// The first 9 characters of the revision.
const std::string& build_short_revision();
// 1970-01-01 00:00:00 plus the seconds since the epoch at which the build ran.
const boost::posix_time::ptime& build_time();
// The date of the build time. A year before 2000 throws Bad_cast_to.
const Build_date& build_date();

// The date of a time as a build date; a year before 2000 throws Bad_cast_to.
Build_date make_build_date(const boost::posix_time::ptime& time);

} // namespace tavin::util::app
