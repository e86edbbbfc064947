#pragma once
// Names of the property value types: storage key and display name per
// value type index.

#include <string>

#include "tavin/cmp/property_value.h"
#include "tavin/core/text.h"

namespace tavin::cmp {

// Display name of a value type index ("Integer Number" for 1); throws
// std::out_of_range outside 0..10.
const Text& property_value_type_display_name(int value_type_index);

} // namespace tavin::cmp
