#pragma once
// tavin::cmp::msg::Operand_value: one value the binary operator computes
// with, by sensor list: StrValue, IntValue, DoubleValue, FloatValue,
// LongValue, UnsignedIntValue, UnsignedLongValue (the alternatives' order).
// Default: the empty text.

#include <cstdint>
#include <string>
#include <variant>

namespace tavin::cmp::msg {

using Operand_value = std::variant<std::string, std::int32_t, double, float, std::int64_t, std::uint32_t, std::uint64_t>;

} // namespace tavin::cmp::msg
