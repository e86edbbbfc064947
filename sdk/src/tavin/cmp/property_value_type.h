#pragma once
// The table of property value types: storage key, display name and an
// empty description per value type index. The display name is what the
// storage-string error names.

#include <iosfwd>

#include "tavin/cmp/property_value.h"
#include "tavin/core/enum_info.h"

namespace tavin::cmp {

std::ostream& operator<<(std::ostream& out, Property_value_type value);
std::istream& operator>>(std::istream& in, Property_value_type& value);

// Display name of a value type index ("Integer Number" for 1); throws
// std::out_of_range outside 0..10.
const Text& property_value_type_display_name(int value_type_index);

} // namespace tavin::cmp

namespace tavin {
template <>
const Enum_info<cmp::Property_value_type>& Enum_info<cmp::Property_value_type>::instance();
} // namespace tavin
