/*
 * Owns a copy of the pipeline made at construction, so later edits to the caller's message do not
 * reach it, nor do a reader's.
 */
#include "tavin/cmp/pb/pipeline_in_force.h"

#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::cmp::pb {

Pipeline_in_force::Pipeline_in_force(const Pipeline& pipeline) : pipeline_(std::make_unique<Pipeline>(pipeline)) {}

Pipeline_in_force::~Pipeline_in_force() = default;

void Pipeline_in_force::copy_to(Pipeline& pipeline) const {
    std::lock_guard lock(mutex_);
    pipeline.CopyFrom(*pipeline_);
}

} // namespace tavin::cmp::pb
