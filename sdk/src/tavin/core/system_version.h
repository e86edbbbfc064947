#pragma once
// tavin::System_version: the system model. Silver_newt is the model this
// build belongs to; its display name appears in the window title and the
// version banner.

#include <cstdint>
#include <iosfwd>

#include "tavin/core/enum_info.h"

namespace tavin {

enum class System_version : std::int32_t {
    Unknown = 0,
    System_v1_garnet_vole = 1,
    System_v2_copper_wren = 2,
    System_v2_silver_newt = 3,
    System_v2_unknown = 4,
};

template <>
const Enum_info<System_version>& Enum_info<System_version>::instance();

std::ostream& operator<<(std::ostream& out, System_version value);
std::istream& operator>>(std::istream& in, System_version& value);

} // namespace tavin
