#pragma once
// Creating a component from its definition in a pipeline.

#include <memory>

namespace tavin::pb::controlmessages::v1 {
class PipelineComponentDefinition;
}

namespace tavin::cmp {
class Component;
}

namespace tavin::cmp::pb {

// Makes the component of the definition's ComponentType through the
// component manager and configures it; the component is not initialised.
//
// With DeviceId and DiscovererId (a component found by a discoverer) the
// plug-in's discovered-component factory gets the values as texts, with
// "instance_id" set to Name; a value that is not a plain text, or a
// Property without values, throws Invalid_pipeline_component_definition,
// and a repeated Key or the Key "instance_id" throws
// cntr::Map_insertion_failure.
//
// Otherwise the first factory registered under ComponentType makes it (an
// empty result when there is none), its instance id becomes Name and the
// values of every Property that has values are applied. A value that
// cannot be applied, or a Key the component lacks, is logged at Error and
// throws Invalid_pipeline_component_definition; a Property without values
// is skipped. Every property left without a value is logged at Warning and
// keeps its default.
//
// No component manager instance throws Invalid_pointer.
std::shared_ptr<Component> create_component(const ::tavin::pb::controlmessages::v1::PipelineComponentDefinition& definition);

} // namespace tavin::cmp::pb
