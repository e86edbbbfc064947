#pragma once
// Property values to and from the Property messages of pipeline
// definitions, as storage strings.

namespace tavin::pb::controlmessages::v1 {
class Property;
}

namespace tavin::cmp {
class Property;
}

namespace tavin::cmp::pb {

// Replaces the property's values by those of the message. A value without
// StringValue or with BlobValue throws Invalid_pipeline_component_definition;
// unreadable texts, a wrong count and refused values throw the property's
// errors.
void apply_property_values(const ::tavin::pb::controlmessages::v1::Property& message, cmp::Property& property);

// Writes the property's values into the message's Values, one StringValue
// each. More than 2147483647 values throw Bad_cast_to.
void write_property_values(const cmp::Property& property, ::tavin::pb::controlmessages::v1::Property& message);

} // namespace tavin::cmp::pb
