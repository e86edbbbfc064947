#pragma once

#include "tavin/core/exception.h"

namespace tavin::cmp::pb {

// A component definition of a pipeline whose values cannot be applied.
class Invalid_pipeline_component_definition : public Exception {
public:
    Invalid_pipeline_component_definition()
        : Exception("tavin::cmp::pb",
                    Text::format("Invalid tavin::pb::controlmessages::v1::PipelineComponentDefinition.")) {}
};

} // namespace tavin::cmp::pb
