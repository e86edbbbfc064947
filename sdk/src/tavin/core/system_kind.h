/*
 * Declares a 32-bit enum with its name table and stream operators.
 */
#pragma once
// tavin::System_kind: the generation of a system.

#include <cstdint>
#include <iosfwd>

#include "tavin/core/enum_info.h"

namespace tavin {

enum class System_kind : std::int32_t {
    Unknown = 0,
    System_v1 = 1,
    System_v2 = 2,
};

// Declared here so that callers do not implicitly instantiate the generic instance().
template <>
const Enum_info<System_kind>& Enum_info<System_kind>::instance();

std::ostream& operator<<(std::ostream& out, System_kind value);
std::istream& operator>>(std::istream& in, System_kind& value);

} // namespace tavin
