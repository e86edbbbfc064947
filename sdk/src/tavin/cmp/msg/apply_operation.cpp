/*
 * Evaluates one binary operation on two variant operands. apply_operation checks the operator's
 * range, then std::visit picks the apply instance for the two held types. Texts are concatenated
 * or compared directly, while numbers of one family are first converted to a common type and then
 * go to compare or arithmetic. Unsupported pairs and operators end in refuse.
 */
#include "tavin/cmp/msg/apply_operation.h"

#include <concepts>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace tavin::cmp::msg {

namespace {

[[noreturn]] void refuse() { throw std::invalid_argument("Can't apply this binary operator to these types."); }

template <typename T>
constexpr bool is_signed_family = std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
                                  std::is_same_v<T, double> || std::is_same_v<T, float>;
template <typename T>
constexpr bool is_unsigned_family = std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>;

// An int32 with a uint32 belongs to no common family and is refused, which avoids the silent sign
// change of the usual arithmetic conversions.
template <typename A, typename B>
constexpr bool same_family = (is_signed_family<A> && is_signed_family<B>) ||
                             (is_unsigned_family<A> && is_unsigned_family<B>);

// Floating point wins over integers, then the wider type wins. An int64 with a float therefore
// gives float, where 16777217 rounds to 16777216. Testing A alone for unsigned is enough only
// because apply checks same_family first.
template <typename A, typename B>
using Common = std::conditional_t<
    is_unsigned_family<A>,
    std::conditional_t<std::is_same_v<A, std::uint64_t> || std::is_same_v<B, std::uint64_t>, std::uint64_t,
                       std::uint32_t>,
    std::conditional_t<
        std::is_same_v<A, double> || std::is_same_v<B, double>, double,
        std::conditional_t<std::is_same_v<A, float> || std::is_same_v<B, float>, float,
                           std::conditional_t<std::is_same_v<A, std::int64_t> || std::is_same_v<B, std::int64_t>,
                                              std::int64_t, std::int32_t>>>>;

// Two's complement wrap without signed overflow.
template <std::integral T, typename F>
T wrapping(T a, T b, F f) {
    using U = std::make_unsigned_t<T>;
    // Unsigned arithmetic wraps, and so does the cast back: int32 2147483647 + 1 becomes
    // 0x80000000, read as -2147483648.
    return static_cast<T>(f(static_cast<U>(a), static_cast<U>(b)));
}

template <typename T>
void check_integer_division(T a, T b) {
    if (b == 0) throw std::invalid_argument("Integer division by zero.");
    // The int32 quotient would be 2147483648, which does not fit. C++ leaves the remainder
    // undefined in that case too, so both operations need this check.
    if constexpr (std::is_signed_v<T>)
        if (a == std::numeric_limits<T>::min() && b == -1)
            throw std::invalid_argument("Integer division overflow: the minimum divided by -1.");
}

template <typename T>
T arithmetic(Binary_operation operation, T a, T b) {
    if constexpr (std::is_integral_v<T>) {
        switch (operation) {
        case Binary_operation::ADD: return wrapping(a, b, [](auto x, auto y) { return x + y; });
        case Binary_operation::SUBSTRACT: return wrapping(a, b, [](auto x, auto y) { return x - y; });
        case Binary_operation::MULTIPLY: return wrapping(a, b, [](auto x, auto y) { return x * y; });
        case Binary_operation::DIVIDE: check_integer_division(a, b); return a / b;
        case Binary_operation::REMAINDER: check_integer_division(a, b); return a % b;
        default: break;
        }
    } else {
        switch (operation) {
        case Binary_operation::ADD: return a + b;
        case Binary_operation::SUBSTRACT: return a - b;
        case Binary_operation::MULTIPLY: return a * b;
        // No zero check here: with IEEE 754 numbers 1.0 / 0.0 gives infinity instead of throwing.
        case Binary_operation::DIVIDE: return a / b;
        default: break;
        }
    }
    refuse();
}

// The bool result converts to 1 or 0. When an operand is NaN, only TEST_NOT_EQUAL_TO gives 1.
template <typename T>
std::int32_t compare(Binary_operation operation, const T& a, const T& b) {
    switch (operation) {
    case Binary_operation::EQUAL_TO: return a == b;
    case Binary_operation::TEST_NOT_EQUAL_TO: return a != b;
    case Binary_operation::TEST_GREATER: return a > b;
    case Binary_operation::TEST_LESS_THAN: return a < b;
    case Binary_operation::TEST_GREATER_EQUAL: return a >= b;
    case Binary_operation::TEST_LESS_EQUAL: return a <= b;
    default: refuse();
    }
}

// Relies on the enum's order, with the comparisons last and EQUAL_TO first among them; a new
// arithmetic operator must be placed before it.
bool is_comparison(Binary_operation operation) { return operation >= Binary_operation::EQUAL_TO; }

template <typename A, typename B>
Operand_value apply(Binary_operation operation, const A& a, const B& b) {
    // The branch is chosen at compile time because std::visit instantiates every pair of types,
    // and a text paired with a number would not compile in the numeric code.
    if constexpr (std::is_same_v<A, std::string> && std::is_same_v<B, std::string>) {
        // std::string compares its bytes as unsigned.
        if (operation == Binary_operation::ADD) return a + b;
        if (is_comparison(operation)) return compare(operation, a, b);
        refuse();
    } else if constexpr (same_family<A, B>) {
        using C = Common<A, B>;
        // Converting before the operation decides the result: int32 3 divided by double 2.0 gives
        // 1.5, but by int32 2 it gives 1.
        const C x = static_cast<C>(a);
        const C y = static_cast<C>(b);
        if (is_comparison(operation)) return compare(operation, x, y);
        if (operation == Binary_operation::REMAINDER && !std::is_integral_v<C>) refuse();
        return arithmetic(operation, x, y);
    } else {
        refuse();
    }
}

} // namespace

Operand_value apply_operation(Binary_operation operation, const Operand_value& a, const Operand_value& b) {
    // Stops enum values outside the named ones, such as a cast raw number; is_comparison alone
    // would count any larger value as a comparison.
    if (operation < Binary_operation::ADD || operation > Binary_operation::TEST_LESS_EQUAL) refuse();
    return std::visit([operation](const auto& x, const auto& y) { return apply(operation, x, y); }, a, b);
}

} // namespace tavin::cmp::msg
