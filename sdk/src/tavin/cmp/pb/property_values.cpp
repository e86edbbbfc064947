/*
 * Converts between a property's values and the Property message of a pipeline, one storage string
 * per value and in the same order.
 */
#include "tavin/cmp/pb/property_values.h"

#include "tavin/cmp/pb/invalid_pipeline_component_definition.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/storage_string.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::cmp::pb {

void apply_property_values(const ::tavin::pb::controlmessages::v1::Property& message, cmp::Property& property) {
    Property_values values;
    values.reserve(static_cast<std::size_t>(message.values_size()));
    for (const auto& value : message.values()) {
        if (!value.has_stringvalue() || value.has_blobvalue()) throw Invalid_pipeline_component_definition();
        // Values are gathered before the property is touched, so if the third of three texts is
        // unreadable, the property keeps its old values.
        values.push_back(from_storage_string(value.stringvalue(), property.value_type()));
    }
    property.set_values(std::move(values));
}

void write_property_values(const cmp::Property& property, ::tavin::pb::controlmessages::v1::Property& message) {
    const auto values = property.get_values();
    // The count is converted before the field is cleared, so a failed conversion leaves the
    // message unchanged.
    const auto count = cast_to<int>(values.size());
    auto& field = *message.mutable_values();
    field.Clear();
    field.Reserve(count);
    for (const auto& value : values) field.Add()->set_stringvalue(to_storage_string(value));
}

} // namespace tavin::cmp::pb
