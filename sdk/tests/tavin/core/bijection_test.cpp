/*
 * Checks a one-to-one table that is searched from either side and refuses a pair when either value
 * is already present.
 */
#include "tavin/core/bijection.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace tavin {
namespace {

TEST(Bijection, LooksUpBothWays) {
    Bijection<int, std::string> names;
    names.insert(1, "one");
    names.insert(2, "two");
    // Each lookup is named after the side it returns: second(2) takes the first value 2 and gives
    // its partner.
    EXPECT_EQ(names.second(2), "two");
    EXPECT_EQ(names.first("one"), 1);
    EXPECT_THROW(names.second(3), std::out_of_range);
    EXPECT_THROW(names.first("three"), std::out_of_range);
}

TEST(Bijection, RefusesDuplicatesAndAddsNothing) {
    Bijection<int, std::string> names;
    names.insert(1, "one");
    // The first side is tested first.
    EXPECT_THROW(names.insert(1, "one"), First_already_present);
    EXPECT_THROW(names.insert(1, "uno"), First_already_present);
    EXPECT_THROW(names.insert(2, "one"), Second_already_present);
    EXPECT_EQ(names.size(), 1u);
    // The refused pairs (1, uno) and (2, one) must leave neither half behind.
    EXPECT_FALSE(names.contains_first(2));
    EXPECT_FALSE(names.contains_second("uno"));
    try {
        names.insert(2, "one");
        FAIL() << "a repeated second value was taken";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "tavin: Second already present.");
    }
}

} // namespace
} // namespace tavin
