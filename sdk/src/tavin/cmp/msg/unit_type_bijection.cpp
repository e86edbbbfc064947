/*
 * Fills the unit name table from the protobuf descriptor at run time, so a unit added to the
 * schema with a number below 100 gets its row without an edit here.
 */
#include "tavin/cmp/msg/unit_type_bijection.h"

#include "tavin/pb/container/v1/units/Unit.pb.h"

namespace tavin {

template <>
const Enum_info<pb::container::v1::units::Unit_UnitType>&
Enum_info<pb::container::v1::units::Unit_UnitType>::instance() {
    using pb::container::v1::units::Unit_UnitType;
    static const Enum_info<Unit_UnitType> table = [] {
        Enum_info<Unit_UnitType> result;
        const auto* descriptor = pb::container::v1::units::Unit_UnitType_descriptor();
        for (int number = 0; number < 100; ++number) {
            // FindValueByNumber returns null for a number the schema does not declare, so gaps in
            // the numbering are skipped.
            if (const auto* value = descriptor->FindValueByNumber(number))
                result.add(static_cast<Unit_UnitType>(number), value->name(), Text(value->name()), Text(value->name()));
        }
        return result;
    }();
    return table;
}

} // namespace tavin

namespace tavin::cmp::msg {

const Enum_info<Unit_type>& get_unit_type_bijection() { return Enum_info<Unit_type>::instance(); }

} // namespace tavin::cmp::msg
