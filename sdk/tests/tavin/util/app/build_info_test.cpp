/*
 * Checks the revision, branch and time reported for the build, and the conversion of a time to a
 * date whose year counts from 2000.
 */
#include "tavin/util/app/build_info.h"

#include <regex>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "tavin/core/exception.h"

namespace tavin::util::app {
namespace {

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

TEST(BuildInfo, RevisionAndBuildTimeAreThoseOfARealBuild) {
    EXPECT_TRUE(std::regex_match(build_revision(), std::regex("[0-9a-f]{40}"))) << build_revision();
    // The short revision is the first 9 of the 40 hexadecimal digits.
    EXPECT_EQ(build_short_revision(), build_revision().substr(0, 9));
    EXPECT_FALSE(build_branch().empty());
    EXPECT_GE(build_time(), time_from_string("2000-01-01 00:00:00"));
    // The build time has to be in UTC: local time east of Greenwich could put a fresh build in the
    // future.
    EXPECT_LE(build_time(), boost::posix_time::second_clock::universal_time());
    const auto date = build_date();
    EXPECT_EQ(date.year + 2000, static_cast<unsigned>(build_time().date().year()));
    EXPECT_EQ(date.month, static_cast<unsigned>(build_time().date().month()));
    EXPECT_EQ(date.day, static_cast<unsigned>(build_time().date().day()));
}

TEST(BuildInfo, BuildDateCountsYearsFrom2000) {
    const auto date = make_build_date(time_from_string("2021-02-10 23:59:59"));
    EXPECT_EQ(date.year, 21u);
    EXPECT_EQ(date.month, 2u);
    EXPECT_EQ(date.day, 10u);
    EXPECT_EQ(make_build_date(time_from_string("2000-01-01 00:00:00")).year, 0u);
    // The year 1999 would be -1, which the unsigned field cannot hold, so the conversion throws
    // instead of wrapping.
    EXPECT_THROW(make_build_date(time_from_string("1999-12-31 23:59:59")), Bad_cast_to);
}

} // namespace
} // namespace tavin::util::app
