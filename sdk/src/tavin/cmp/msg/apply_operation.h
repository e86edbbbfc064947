#pragma once
// tavin::cmp::msg::apply_operation: one operation of the binary operator on
// two operand values, A on the left. Numbers combine only within their
// family (signed: int32, double, float, int64; unsigned: uint32, uint64), in
// the family's common type; integers wrap. Texts concatenate and compare
// (bytes as unsigned). Comparisons give an int32 1 or 0.
//
// A pair the operation does not accept throws std::invalid_argument
// "Can't apply this binary operator to these types."; so do an integer
// division or remainder by zero and the signed minimum divided by -1, with
// their own texts.

#include "tavin/cmp/msg/operand_value.h"

namespace tavin::cmp::msg {

enum class Binary_operation {
    ADD,
    SUBSTRACT,
    MULTIPLY,
    DIVIDE,
    REMAINDER,
    EQUAL_TO,
    TEST_NOT_EQUAL_TO,
    TEST_GREATER,
    TEST_LESS_THAN,
    TEST_GREATER_EQUAL,
    TEST_LESS_EQUAL,
};

Operand_value apply_operation(Binary_operation operation, const Operand_value& a, const Operand_value& b);

} // namespace tavin::cmp::msg
