/*
 * Pins the exact what() texts of the exception types, their copying and length limit, and the
 * bounds of cast_to. Each text starts with a namespace name and a colon, followed by the message.
 * The cast tests work in pairs around a limit, with the last value that fits and the first that
 * must throw Bad_cast_to.
 */
#include "tavin/core/exception.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace tavin {
namespace {

TEST(Exception, WhatTexts) {
    // Holds strings, not the pointers from what(), because the exceptions are temporaries that are
    // gone before the loop runs.
    struct Case {
        std::string what;
        std::string expected;
    } cases[] = {
        {Bad_cast_to().what(), "tavin: Cast to failed."},
        {Bad_down_cast().what(), "tavin: Downcast failed."},
        {Invalid_pointer().what(), "tavin: Pointer is null."},
        {Bad_enum_storage_string("blue").what(), "tavin: Unable to convert 'blue' to enum value."},
        {First_already_present().what(), "tavin: First already present."},
        {Second_already_present().what(), "tavin: Second already present."},
        {Invalid_key_string("k").what(), "tavin: Invalid key string: 'k'."},
        {Invalid_value_string("v").what(), "tavin: Invalid value string: 'v'."},
        {Invalid_key_value_string("a:b:c").what(), "tavin: Invalid key value string: 'a:b:c'."},
        {util::Validation_exception(Text::format("The duration must not be negative.")).what(),
         "tavin::util: The duration must not be negative."},
        {Interval_exception(Text::format("Infimum is no minimum.")).what(), "tavin: Infimum is no minimum."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.what, c.expected);
}

TEST(Exception, CopyKeepsTextAndLongTextsAreCut) {
    const Exception original("tavin::cmp", Text(std::string(2000, 'm')));
    const Exception copy = original; // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_STREQ(copy.what(), original.what());
    // The limit counts the prefix: "tavin::cmp: " takes 12 characters, so 987 of the 2000 letters
    // remain.
    EXPECT_EQ(std::string(copy.what()).size(), 999u);
    EXPECT_EQ(copy.namespace_name(), "tavin::cmp");
}

TEST(CastTo, RangeTests) {
    EXPECT_THROW(cast_to<std::uint32_t>(std::int32_t{-1}), Bad_cast_to);
    EXPECT_EQ(cast_to<std::uint32_t>(std::int32_t{0}), 0u);
    EXPECT_EQ(cast_to<std::uint32_t>(std::uint64_t{4294967295u}), 4294967295u);
    // One past the largest 32-bit value; a plain conversion would silently give 0.
    EXPECT_THROW(cast_to<std::uint32_t>(std::uint64_t{4294967296u}), Bad_cast_to);
    EXPECT_EQ(cast_to<std::int32_t>(std::uint64_t{2147483647}), 2147483647);
    EXPECT_THROW(cast_to<std::int32_t>(std::uint64_t{2147483648u}), Bad_cast_to);
    // The expected minimum is written as a subtraction because 2147483648 does not fit an int
    // literal.
    EXPECT_EQ(cast_to<std::int32_t>(std::int64_t{-2147483648LL}), -2147483647 - 1);
    EXPECT_THROW(cast_to<std::int32_t>(std::int64_t{-2147483649LL}), Bad_cast_to);
    EXPECT_THROW(cast_to<std::int32_t>(std::int64_t{2147483648LL}), Bad_cast_to);
}

} // namespace
} // namespace tavin
