/*
 * Tests apply_operation in three steps: which operand types it accepts and the type it returns,
 * the values it computes, and the integer divisions it rejects. The first step runs each operation
 * over 7 by 7 operand types and compares with a rule built from one type table. Text, signed or
 * floating-point numbers, and unsigned integers form three families that do not mix. The other two
 * steps use hand-picked operands at the edges of their types.
 */
#include "tavin/cmp/msg/apply_operation.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tavin::cmp::msg {
namespace {

using Op = Binary_operation;
using namespace std::string_literals;
// Can't clash with a variant index, as those start at 0.
constexpr int refused = -1;

// Result alternative of ADD, SUBSTRACT, MULTIPLY and DIVIDE, rows A and
// columns B in the order text, int32, double, float, int64, uint32, uint64.
constexpr int arithmetic_types[7][7] = {
    {0, refused, refused, refused, refused, refused, refused},
    {refused, 1, 2, 3, 4, refused, refused},
    {refused, 2, 2, 2, 2, refused, refused},
    {refused, 3, 2, 3, 3, refused, refused},
    {refused, 4, 2, 3, 4, refused, refused},
    {refused, refused, refused, refused, refused, 5, 6},
    {refused, refused, refused, refused, refused, 6, 6},
};

// The order must match the rows of arithmetic_types and the alternatives of Operand_value, since
// one index serves for all of them. The value 3 is not zero, so DIVIDE and REMAINDER have a result
// for it.
Operand_value sample(std::size_t index) {
    const Operand_value values[] = {"3"s, std::int32_t{3}, 3.0, 3.0f, std::int64_t{3}, std::uint32_t{3}, std::uint64_t{3}};
    return values[index];
}

// Derives the result type of each operation from the table for ADD. For uint32 with uint64 the
// table says 6, so MULTIPLY gives uint64 while a comparison gives int32.
int expected_type(Op op, std::size_t a, std::size_t b) {
    const int arithmetic = arithmetic_types[a][b];
    switch (op) {
    case Op::ADD: return arithmetic;
    case Op::SUBSTRACT:
    case Op::MULTIPLY:
    // Index 0 is text, which can be added but not subtracted, multiplied or divided.
    case Op::DIVIDE: return arithmetic == 0 ? refused : arithmetic;
    // REMAINDER needs a common type that is an integer: int32, int64, uint32 or uint64.
    case Op::REMAINDER: return arithmetic == 1 || arithmetic == 4 || arithmetic == 5 || arithmetic == 6 ? arithmetic : refused;
    // Comparisons accept the same pairs as ADD, text included, and answer with an int32.
    default: return arithmetic == refused ? refused : 1;
    }
}

TEST(ApplyOperation, AcceptsPairsOfOneFamilyInTheirCommonType) {
    // Relies on the operations being numbered from 0 without gaps up to TEST_LESS_EQUAL. One added
    // after it would go untested until this bound is moved.
    for (int op = 0; op <= static_cast<int>(Op::TEST_LESS_EQUAL); ++op)
        for (std::size_t a = 0; a < 7; ++a)
            for (std::size_t b = 0; b < 7; ++b) {
                SCOPED_TRACE(testing::Message() << "operation " << op << ", A " << a << ", B " << b);
                const int want = expected_type(static_cast<Op>(op), a, b);
                if (want == refused) {
                    // The message text is part of the check, which EXPECT_THROW could not cover.
                    try {
                        apply_operation(static_cast<Op>(op), sample(a), sample(b));
                        ADD_FAILURE() << "accepted";
                    } catch (const std::invalid_argument& e) {
                        EXPECT_STREQ(e.what(), "Can't apply this binary operator to these types.");
                    }
                } else {
                    EXPECT_EQ(static_cast<int>(apply_operation(static_cast<Op>(op), sample(a), sample(b)).index()), want);
                }
            }
}

TEST(ApplyOperation, ComputesValues) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto i32_max = std::numeric_limits<std::int32_t>::max();
    constexpr auto i32_min = std::numeric_limits<std::int32_t>::min();
    constexpr auto i64_min = std::numeric_limits<std::int64_t>::min();
    constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        Op op;
        Operand_value a, b, result;
    };
    // Integer overflow wraps: the largest uint64 times 2 gives that maximum minus 1. A wider
    // partner widens first, so the int32 minimum minus an int64 1 is -2147483649. Division
    // truncates toward zero: -7 by 2 gives -3, remainder -1. Text compares by unsigned bytes,
    // which puts "\xC3" after "z", and by full length, so "ab" differs from "ab" with a trailing
    // zero byte.
    const std::vector<Case> cases{
        {Op::ADD, i32_max, std::int32_t{1}, i32_min},
        {Op::SUBSTRACT, std::uint32_t{0}, std::uint32_t{1}, std::uint32_t{4294967295u}},
        {Op::MULTIPLY, i64_min, std::int64_t{-1}, i64_min},
        {Op::MULTIPLY, u64_max, std::uint64_t{2}, u64_max - 1},
        {Op::SUBSTRACT, i32_min, std::int64_t{1}, std::int64_t{i32_min} - 1},
        {Op::DIVIDE, std::int32_t{-7}, std::int32_t{2}, std::int32_t{-3}},
        {Op::REMAINDER, std::int32_t{-7}, std::int32_t{2}, std::int32_t{-1}},
        {Op::REMAINDER, std::int32_t{7}, std::int64_t{-2}, std::int64_t{1}},
        {Op::DIVIDE, std::int32_t{7}, 2.0, 3.5},
        {Op::DIVIDE, std::int32_t{7}, 2.0f, 3.5f},
        {Op::DIVIDE, std::int32_t{7}, std::int64_t{2}, std::int64_t{3}},
        // Rounded to single precision first: 16777217 has no float.
        {Op::ADD, std::int64_t{16777217}, 0.0f, 16777216.0f},
        {Op::EQUAL_TO, 0.5f, 0.5, std::int32_t{1}},
        {Op::DIVIDE, 1.0, 0.0, std::numeric_limits<double>::infinity()},
        {Op::TEST_GREATER, std::uint32_t{5}, std::uint64_t{3}, std::int32_t{1}},
        {Op::ADD, "ab"s, "cd"s, "abcd"s},
        {Op::ADD, ""s, ""s, ""s},
        {Op::TEST_LESS_THAN, "abc"s, "abd"s, std::int32_t{1}},
        {Op::TEST_LESS_THAN, "ab"s, "abc"s, std::int32_t{1}},
        {Op::TEST_GREATER, "b"s, "abc"s, std::int32_t{1}},
        {Op::TEST_GREATER, "\xC3\xA9"s, "z"s, std::int32_t{1}},
        {Op::TEST_LESS_EQUAL, "z"s, "\xC3"s, std::int32_t{1}},
        {Op::TEST_GREATER_EQUAL, "ab"s, "ab"s, std::int32_t{1}},
        {Op::EQUAL_TO, "ab"s, "ab\0"s, std::int32_t{0}},
        {Op::EQUAL_TO, nan, nan, std::int32_t{0}},
        {Op::TEST_NOT_EQUAL_TO, nan, nan, std::int32_t{1}},
        {Op::TEST_GREATER_EQUAL, nan, 1.0, std::int32_t{0}},
        {Op::TEST_LESS_EQUAL, 1.0f, nan, std::int32_t{0}},
        {Op::TEST_LESS_THAN, std::int64_t{-1}, std::int32_t{0}, std::int32_t{1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "operation " << static_cast<int>(c.op) << ", A " << c.a.index()
                                        << ", B " << c.b.index());
        // Variants are equal only if they hold the same alternative, so this checks the result
        // type along with the value.
        EXPECT_EQ(apply_operation(c.op, c.a, c.b), c.result);
    }
    // A NaN never equals itself, so this result can't be a row in the table and is checked with
    // isnan.
    const auto nan_sum = apply_operation(Op::ADD, nan, 1.0);
    EXPECT_TRUE(std::isnan(std::get<double>(nan_sum)));
}

// Covers a zero divisor and the minimum divided by -1, in the common type of the operands. For
// int32 that quotient would be 2147483648, one above the maximum. REMAINDER is refused for the
// same operands, although its mathematical value would be 0. Floating-point division by zero is no
// error and gives infinity in the table above.
TEST(ApplyOperation, IntegerDivisionWithoutResultIsAnError) {
    const std::vector<std::tuple<Op, Operand_value, Operand_value>> cases{
        {Op::DIVIDE, std::int32_t{1}, std::int32_t{0}},
        {Op::REMAINDER, std::int64_t{1}, std::int32_t{0}},
        {Op::DIVIDE, std::uint32_t{1}, std::uint64_t{0}},
        {Op::REMAINDER, std::uint32_t{1}, std::uint32_t{0}},
        {Op::DIVIDE, std::numeric_limits<std::int32_t>::min(), std::int32_t{-1}},
        {Op::REMAINDER, std::numeric_limits<std::int32_t>::min(), std::int32_t{-1}},
        {Op::DIVIDE, std::numeric_limits<std::int64_t>::min(), std::int32_t{-1}},
        {Op::REMAINDER, std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}},
    };
    for (const auto& [op, a, b] : cases) {
        SCOPED_TRACE(testing::Message() << "operation " << static_cast<int>(op) << ", A " << a.index());
        EXPECT_THROW(apply_operation(op, a, b), std::invalid_argument);
    }
    // The minimum of int32 widened to int64 has a quotient.
    EXPECT_EQ(apply_operation(Op::DIVIDE, std::numeric_limits<std::int32_t>::min(), std::int64_t{-1}),
              Operand_value(std::int64_t{2147483648}));
}

} // namespace
} // namespace tavin::cmp::msg
