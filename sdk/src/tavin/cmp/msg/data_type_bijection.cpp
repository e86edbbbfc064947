/*
 * Builds the table between sensor data types and their names from the schema's own descriptor, so
 * it needs no hand-kept list; get_data_type_bijection is the way in.
 */
#include "tavin/cmp/msg/data_type_bijection.h"

#include "tavin/pb/container/v1/sensors/Sensor.pb.h"

namespace tavin {

template <>
const Enum_info<pb::container::v1::sensors::Sensor_DataType>&
Enum_info<pb::container::v1::sensors::Sensor_DataType>::instance() {
    using pb::container::v1::sensors::Sensor_DataType;
    // The lambda fills the table before the static is set, so concurrent first callers wait and
    // then see it complete.
    static const Enum_info<Sensor_DataType> table = [] {
        Enum_info<Sensor_DataType> result;
        const auto* descriptor = pb::container::v1::sensors::Sensor_DataType_descriptor();
        for (int i = 0; i < descriptor->value_count(); ++i) {
            const auto* value = descriptor->value(i);
            result.add(static_cast<Sensor_DataType>(value->number()), value->name(), Text(value->name()),
                       Text(value->name()));
        }
        return result;
    }();
    return table;
}

} // namespace tavin

namespace tavin::cmp::msg {

const Enum_info<Data_type>& get_data_type_bijection() { return Enum_info<Data_type>::instance(); }

} // namespace tavin::cmp::msg
