#pragma once
// What the engine does when a component instance fails to initialise or
// start, with its table.

#include <cstdint>
#include <iosfwd>

#include "tavin/core/enum_info.h"

namespace tavin::cmp {

enum class Start_failure_handling : std::int32_t {
    Abort_starting_pipeline = 0,
    Continue_starting_pipeline = 1,
};

std::ostream& operator<<(std::ostream& out, Start_failure_handling value);
std::istream& operator>>(std::istream& in, Start_failure_handling& value);

} // namespace tavin::cmp

namespace tavin {
template <>
const Enum_info<cmp::Start_failure_handling>& Enum_info<cmp::Start_failure_handling>::instance();
} // namespace tavin
