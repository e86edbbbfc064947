#pragma once
// Component descriptions for clients: a PipelineComponentPlugin per
// component type with one PipelineComponentPropertyDefinition per
// property. The value of a Secret property is never written into a
// description.

#include <string>

namespace tavin::pb::controlmessages::v1 {
class PipelineComponentPlugin;
class PipelineComponentPropertyDefinition;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::cmp {
class Component;
class Component_info;
class Property;
} // namespace tavin::cmp

namespace tavin::cmp::pb {

// The wire value type of a property value type index; STRING for an index
// outside 0..10.
int to_wire_value_type(int value_type_index) noexcept;

// Fills the fields that come from the description alone: names, pipes,
// keywords, icon and description.
void describe_component_info(const Component_info& info, ::tavin::pb::controlmessages::v1::PipelineComponentPlugin& plugin);

// describe_component_info, then one property definition per property of
// the instance except "instance_id", in the component's id order.
void describe_component(const Component& component, ::tavin::pb::controlmessages::v1::PipelineComponentPlugin& plugin);

// Fills one property definition; Required is always true. DefaultValue is
// the storage string of the current first value, except for a Secret
// property, whose definition carries no value at all.
void to_property_definition(const std::string& id, const Property& property,
                            ::tavin::pb::controlmessages::v1::PipelineComponentPropertyDefinition& definition);

} // namespace tavin::cmp::pb
