/*
 * Stores values of different types under names and reads them back, where a read succeeds only if
 * both the name and the exact stored type match.
 */
#include "tavin/sch/eng/builder_parameters.h"

#include <cstdint>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

namespace {

using boost::posix_time::time_duration;
using tavin::sch::eng::Builder_parameters;

TEST(BuilderParameters, KeepsTheFirstValueAndChecksItsType) {
    Builder_parameters parameters;
    EXPECT_TRUE(parameters.insert("connection_statistics_interval", time_duration(boost::posix_time::seconds(2))));
    // A second insert under a taken name returns false and changes nothing, so the read below
    // still gives 2 s and not 9 s.
    EXPECT_FALSE(parameters.insert("connection_statistics_interval", time_duration(boost::posix_time::seconds(9))));
    EXPECT_TRUE(parameters.insert("output_cache_capacity", std::uint64_t{10}));

    EXPECT_EQ(parameters.get<boost::posix_time::time_duration>("connection_statistics_interval"),
              boost::posix_time::seconds(2));
    EXPECT_EQ(parameters.get<std::uint64_t>("output_cache_capacity"), 10u);
    // The value 10 would fit an int, but nothing is converted: the wrong type gives an empty
    // result, just like a missing name.
    EXPECT_FALSE(parameters.get<int>("output_cache_capacity").has_value()) << "another type";
    EXPECT_FALSE(parameters.get<std::uint64_t>("missing").has_value());
    // Values are matched by their exact type: a duration stored as its
    // "seconds" subclass is not a time_duration.
    EXPECT_TRUE(parameters.insert("other", boost::posix_time::seconds(1)));
    EXPECT_FALSE(parameters.get<time_duration>("other").has_value());
}

} // namespace
