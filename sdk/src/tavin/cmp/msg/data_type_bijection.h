#pragma once
// The name table of the sensor data types of the data container: one row
// per value the schema declares, in value order, with the value's declared
// name as storage key, display name and description. Properties store the
// name ("DOUBLE"); initialisation turns it back into the value.

#include "tavin/core/enum_info.h"

namespace tavin::pb::container::v1::sensors {
enum Sensor_DataType : int;
}

namespace tavin {
template <>
const Enum_info<pb::container::v1::sensors::Sensor_DataType>&
Enum_info<pb::container::v1::sensors::Sensor_DataType>::instance();
}

namespace tavin::cmp::msg {

using Data_type = pb::container::v1::sensors::Sensor_DataType;

// Built once, on first use, from the schema's enumeration descriptor.
// Thread-safe.
const Enum_info<Data_type>& get_data_type_bijection();

} // namespace tavin::cmp::msg
