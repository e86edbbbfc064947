/*
 * Checks that the table between Data_type values and their storage strings agrees with the
 * protobuf enumeration, and that an enum property built on it offers the same eight choices.
 */
#include "tavin/cmp/msg/data_type_bijection.h"

#include <gtest/gtest.h>

#include "tavin/cmp/property_makers.h"
#include "tavin/pb/container/v1/sensors/Sensor.pb.h"

namespace tavin::cmp::msg {
namespace {

namespace pbs = pb::container::v1::sensors;

TEST(DataTypeBijection, EqualsTheSchemaEnumeration) {
    const auto& table = get_data_type_bijection();
    // The position in this list is the expected enum number, so STRING is 1 and UNSIGNED_LONG is
    // 7; order matters.
    const std::vector<std::string> names{"UNKNOWN_DATATYPE", "STRING", "INTEGER", "DOUBLE",
                                         "FLOAT", "LONG", "UNSIGNED_INTEGER", "UNSIGNED_LONG"};
    ASSERT_EQ(table.values().size(), names.size());
    int number = 0;
    for (const auto value : table.values()) {
        SCOPED_TRACE(number);
        EXPECT_EQ(value, number);
        EXPECT_EQ(table.to_storage_string(value), names[number]);
        EXPECT_EQ(table.display_name(value).text, names[number]);
        EXPECT_EQ(table.description(value).text, names[number]);
        EXPECT_EQ(pbs::Sensor_DataType_Name(value), names[number]);
        ++number;
    }
    EXPECT_EQ(table.from_storage_string("DOUBLE"), pbs::Sensor_DataType_DOUBLE);
    // Storage strings are matched with case, and an unknown one throws instead of yielding
    // UNKNOWN_DATATYPE.
    EXPECT_THROW(table.from_storage_string("double"), Bad_enum_storage_string);
    // The values run from 0 to 7, so 8 is the first without an entry.
    EXPECT_THROW(table.to_storage_string(static_cast<Data_type>(8)), std::out_of_range);

    const auto property = make_enum_property(Text("Type"), Text("t"), pbs::Sensor_DataType_DOUBLE);
    EXPECT_EQ(property->get_string_value(), "DOUBLE");
    EXPECT_EQ(property->allowed_values()->size(), 8u);
}

} // namespace
} // namespace tavin::cmp::msg
