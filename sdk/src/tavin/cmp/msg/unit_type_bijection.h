#pragma once
// The name table of the units of the data container: one row per unit the
// schema declares with a number below 100, in value order, with the unit's
// declared name as storage key, display name and description. Names are
// case-sensitive ("g" and "G" are two units).

#include "tavin/core/enum_info.h"

namespace tavin::pb::container::v1::units {
enum Unit_UnitType : int;
}

namespace tavin {
template <>
const Enum_info<pb::container::v1::units::Unit_UnitType>&
Enum_info<pb::container::v1::units::Unit_UnitType>::instance();
}

namespace tavin::cmp::msg {

using Unit_type = pb::container::v1::units::Unit_UnitType;

// Built once, on first use, by probing the numbers 0 to 99 in the schema's
// enumeration descriptor. Thread-safe.
const Enum_info<Unit_type>& get_unit_type_bijection();

} // namespace tavin::cmp::msg
