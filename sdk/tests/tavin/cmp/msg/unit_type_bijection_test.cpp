/*
 * Checks the table that maps unit values to their storage names and back against the enumeration
 * generated from the schema. The first test walks the table and compares it with the descriptor,
 * and the others check name lookup and the enum property offered for units. A unit added to the
 * schema changes the count, so the table and the counts of 37 here have to change with it.
 */
#include "tavin/cmp/msg/unit_type_bijection.h"

#include <gtest/gtest.h>

#include "tavin/cmp/property_makers.h"
#include "tavin/pb/container/v1/units/Unit.pb.h"

namespace tavin::cmp::msg {
namespace {

namespace pbu = pb::container::v1::units;

TEST(UnitTypeBijection, EqualsTheSchemaEnumerationInValueOrder) {
    const auto& table = get_unit_type_bijection();
    const auto* descriptor = pbu::Unit_UnitType_descriptor();
    ASSERT_EQ(table.values().size(), 37u);
    ASSERT_EQ(descriptor->value_count(), 37);
    // Starts below zero so that a first value of 0 passes the check for rising values.
    int previous = -1;
    for (const auto value : table.values()) {
        const auto* declared = descriptor->FindValueByNumber(value);
        // Has to stop the test on null, because the name of the declared value is read below. With
        // equal counts and strictly rising values, finding each value in the descriptor makes the
        // match one to one.
        ASSERT_NE(declared, nullptr) << value;
        EXPECT_GT(static_cast<int>(value), previous);
        previous = value;
        EXPECT_EQ(table.to_storage_string(value), declared->name());
        EXPECT_EQ(table.display_name(value).text, declared->name());
        EXPECT_EQ(table.description(value).text, declared->name());
    }
    EXPECT_EQ(table.to_storage_string(*table.values().begin()), "UNKNOWN_UNITTYPE");
    EXPECT_EQ(table.to_storage_string(*table.values().rbegin()), "minute");
}

TEST(UnitTypeBijection, NamesMatchExactly) {
    const auto& table = get_unit_type_bijection();
    // "g" and "G" are different units, so a lookup that ignored case would mix them up.
    EXPECT_EQ(table.from_storage_string("g"), pbu::Unit_UnitType_g);
    EXPECT_EQ(table.from_storage_string("G"), pbu::Unit_UnitType_G);
    EXPECT_EQ(table.from_storage_string("Celcius"), pbu::Unit_UnitType_Celcius);
    for (const char* name : {"celsius", "celcius", "M", " m", "m ", ""}) {
        SCOPED_TRACE(name);
        try {
            table.from_storage_string(name);
            // Reached only if the lookup did not throw; without it an accepted name would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Bad_enum_storage_string& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("Unable to convert '") + name + "' to enum value."),
                      std::string::npos)
                << error.what();
        }
    }
    // 6 is a gap in the numbering. A cast can still produce it, and the table then throws.
    EXPECT_THROW(table.display_name(static_cast<Unit_type>(6)), std::out_of_range);
}

TEST(UnitTypeBijection, EnumPropertyOffersEveryUnitByName) {
    const auto property = make_enum_property(Text("Units"), Text("The unit."), pbu::Unit_UnitType_m);
    EXPECT_EQ(property->get_string_value(), "m");
    const auto& entries = property->allowed_values()->entries();
    ASSERT_EQ(entries.size(), 37u);
    EXPECT_EQ(entries.front().value, Property_value(std::string("UNKNOWN_UNITTYPE")));
    EXPECT_EQ(entries.back().value, Property_value(std::string("minute")));
    EXPECT_EQ(entries.back().display_name.text, "minute");
    EXPECT_EQ(entries.back().description.text, "minute");
    // A default without a table entry already fails when the property is made, not when its value
    // is first read.
    EXPECT_THROW(make_enum_property(Text("Units"), Text(""), static_cast<Unit_type>(99)), std::out_of_range);
}

} // namespace
} // namespace tavin::cmp::msg
