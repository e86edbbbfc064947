/*
 * Tests the optional minimum, maximum and step that limit a numeric property. Construction comes
 * first: a table lists which combinations are accepted and which kind of exception the others
 * raise. A second table checks clamp(), which brings a value inside the bounds and then onto the
 * grid that starts at the minimum. The last test covers ranges without bounds, NaN and values of a
 * different type.
 */
#include "tavin/cmp/property_range.h"

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "tavin/cmp/exception.h"
#include "tavin/cmp/storage_string.h"

namespace tavin::cmp {
namespace {

using Bound = std::optional<Property_value>;
constexpr auto none = std::nullopt;
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t uint_max = std::numeric_limits<std::uint32_t>::max();

TEST(PropertyRange, ConstructionErrors) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    enum Outcome { ok, bad_type, bad_value };
    // Bounds and step must share one numeric alternative, and a step needs a minimum to count
    // from. Step 0 is accepted only when minimum and maximum are equal, as in 3 to 3. The NaN rows
    // pin down comparisons: NaN is not equal to 0, so a NaN step passes the zero check, while a
    // NaN maximum is refused even though "NaN below 0" is false.
    const struct {
        const char* name;
        Bound minimum, maximum, step;
        Outcome outcome;
    } cases[] = {
        {"empty", none, none, none, ok},
        {"int min, double max", std::int32_t{0}, 1.0, none, bad_type},
        {"unsigned step on int range", std::int32_t{0}, none, std::uint32_t{1}, bad_type},
        {"text bound", std::string("a"), none, none, bad_type},
        {"bool bound", none, true, none, bad_type},
        {"file size bound", File_size(1), none, none, bad_type},
        {"maximum below minimum", std::int32_t{5}, std::int32_t{4}, none, bad_value},
        {"step without minimum", none, std::int32_t{4}, std::int32_t{1}, bad_value},
        {"negative step", std::int32_t{0}, none, std::int32_t{-1}, bad_value},
        {"step 0 with equal bounds", std::int32_t{3}, std::int32_t{3}, std::int32_t{0}, ok},
        {"step 0 without maximum", std::int32_t{3}, none, std::int32_t{0}, bad_value},
        {"step 0 with wider bounds", 3.0, 4.0, 0.0, bad_value},
        {"NaN maximum", 0.0, nan, none, bad_value},
        {"NaN step counts as non-zero", 0.0, none, nan, ok},
        {"only a maximum", none, std::uint32_t{7}, none, ok},
        {"unsigned min max step", std::uint32_t{1}, std::uint32_t{9}, std::uint32_t{2}, ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row ends in exactly one of three places: the line after construction or one of the
        // two handlers. A row that is wrongly accepted fails at the first expectation, and one
        // that is wrongly refused fails in a handler.
        try {
            const Property_range range(c.minimum, c.maximum, c.step);
            EXPECT_EQ(c.outcome, ok);
            // A range is empty only if it has neither bound and no step; a lone maximum already
            // makes it non-empty.
            EXPECT_EQ(range.empty(), !c.minimum && !c.maximum && !c.step);
        } catch (const Bad_property_value_type&) {
            EXPECT_EQ(c.outcome, bad_type);
        } catch (const Bad_property_value&) {
            EXPECT_EQ(c.outcome, bad_value);
        }
    }
}

TEST(PropertyRange, ClampsAndSnapsToTheGrid) {
    // Worked rows: 11 in 0 to 10 with step 3 is first cut to 10, then 10 / 3 = 3.33 rounds to 3
    // steps, giving 9. For 9 in -10 to 10 with step 4, 19 / 4 = 4.75 rounds to 5 steps, giving 10,
    // so steps count from the minimum and not from zero. For 1.0 in 0 to 1 with step 0.4, 2.5
    // rounds up to 3 steps, but 1.2 exceeds the maximum, so the result is one step lower, 0.8.
    const struct {
        Bound minimum, maximum, step;
        Property_value value;
        Property_value expected;
    } cases[] = {
        // minimum 0, maximum 10, step 3
        {std::int32_t{0}, std::int32_t{10}, std::int32_t{3}, std::int32_t{11}, std::int32_t{9}},
        {std::int32_t{0}, std::int32_t{10}, std::int32_t{3}, std::int32_t{5}, std::int32_t{6}},
        {std::int32_t{0}, std::int32_t{10}, std::int32_t{3}, std::int32_t{4}, std::int32_t{3}},
        {std::int32_t{0}, std::int32_t{10}, std::int32_t{3}, std::int32_t{-2}, std::int32_t{0}},
        {std::int32_t{0}, std::int32_t{10}, std::int32_t{3}, std::int32_t{10}, std::int32_t{9}},
        // halves round away from zero
        {std::int32_t{0}, none, std::int32_t{2}, std::int32_t{1}, std::int32_t{2}},
        {std::int32_t{-10}, std::int32_t{10}, std::int32_t{4}, std::int32_t{9}, std::int32_t{10}},
        // only a maximum: large values come down, small ones stay
        {none, std::int32_t{100}, none, std::int32_t{1000}, std::int32_t{100}},
        {none, std::int32_t{100}, none, std::int32_t{-5}, std::int32_t{-5}},
        {none, 2.5, none, -1e300, -1e300},
        // step 0 with a single point
        {std::int32_t{3}, std::int32_t{3}, std::int32_t{0}, std::int32_t{5}, std::int32_t{3}},
        {std::int32_t{3}, std::int32_t{3}, std::int32_t{0}, std::int32_t{1}, std::int32_t{3}},
        // doubles
        {0.5, none, 0.25, 1.3, 1.25},
        {0.5, none, 0.25, 0.4, 0.5},
        {0.0, 1.0, 0.4, 1.0, 0.8},
        {0.0, 1.0, 0.4, 0.9, 0.8},
        {std::uint32_t{10}, std::uint32_t{20}, std::uint32_t{5}, std::uint32_t{13}, std::uint32_t{15}},
        {std::uint32_t{10}, std::uint32_t{20}, std::uint32_t{5}, std::uint32_t{3}, std::uint32_t{10}},
        // Grid points beyond 32 bits: computed in 64 bits, stepped back
        // inside the maximum and the type's range instead of wrapping.
        {int_min, none, std::int32_t{1}, int_max, int_max},
        {int_min, none, int_max, int_max, std::int32_t{int_max - 1}},
        {std::int32_t{0}, none, std::int32_t{1 << 30}, int_max, std::int32_t{1 << 30}},
        {int_min, int_max, std::int32_t{2}, int_max, std::int32_t{2147483646}},
        {std::uint32_t{0}, none, std::uint32_t{2147483648u}, uint_max, std::uint32_t{2147483648u}},
        {std::uint32_t{0}, none, std::uint32_t{3000000000u}, uint_max, std::uint32_t{3000000000u}},
        {std::uint32_t{4000000000u}, none, std::uint32_t{100000000u}, uint_max, std::uint32_t{4200000000u}},
        {std::uint32_t{0}, std::uint32_t{4000000000u}, std::uint32_t{2500000000u}, uint_max, std::uint32_t{2500000000u}},
        {std::uint32_t{0}, none, std::uint32_t{1}, uint_max, uint_max},
    };
    for (const auto& c : cases) {
        // For the largest unsigned value, minimum 4000000000 and step 100000000, the distance is
        // about 2.95 steps and rounds to 3. That point, 4300000000, does not fit 32 bits, so
        // 4200000000 is expected.
        const Property_range range(c.minimum, c.maximum, c.step);
        const auto clamped = range.clamp(c.value);
        SCOPED_TRACE(to_storage_string(c.value) + " in [" + (c.minimum ? to_storage_string(*c.minimum) : "") + ", " +
                     (c.maximum ? to_storage_string(*c.maximum) : "") + "] step " +
                     (c.step ? to_storage_string(*c.step) : ""));
        // The alternative must match before the values are compared. ASSERT ends the test here,
        // since std::get<double> below would throw on a mismatch.
        ASSERT_EQ(clamped.index(), c.expected.index());
        // Grid points such as 2 * 0.4 carry rounding error, so doubles are compared with a small
        // tolerance and integers exactly.
        if (const auto* d = std::get_if<double>(&clamped)) {
            EXPECT_DOUBLE_EQ(*d, std::get<double>(c.expected));
        } else {
            EXPECT_EQ(clamped, c.expected) << to_storage_string(clamped);
        }
    }
}

TEST(PropertyRange, EdgeValues) {
    // No bounds: any value of any alternative passes unchanged.
    EXPECT_EQ(Property_range().clamp(std::string("x")), Property_value(std::string("x")));
    // A NaN step has no grid: values are only clamped to the bounds.
    const Property_range nan_step(0.0, 10.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan_step.clamp(3.3), Property_value(3.3));
    EXPECT_EQ(nan_step.clamp(11.0), Property_value(10.0));
    // A NaN value stays NaN.
    EXPECT_TRUE(std::isnan(std::get<double>(Property_range(0.0, 1.0, none).clamp(std::nan("")))));
    // A value of another alternative than the bounds.
    EXPECT_THROW(Property_range(std::int32_t{0}, none, none).clamp(1.0), std::bad_variant_access);
}

} // namespace
} // namespace tavin::cmp
