#pragma once
// Pipeline definitions for a system generation: making an empty one,
// resetting its graph, and checking that a definition fits a generation.
//
// The Version of a pipeline tells its generation: 2 System V1, 3 System V2,
// -1 any other. The recording settings hold the whole graph (input pipes,
// components, output pipes, connections) despite their name.

#include <memory>

#include "tavin/core/exception.h"
#include "tavin/core/system_kind.h"

namespace tavin::pb::controlmessages::v1 {
class Pipeline;
class RecordingSettings;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::msg::controlmessages::v1 {

// Every failed pipeline check throws this one exception.
class Invalid_pipeline : public Exception {
public:
    Invalid_pipeline()
        : Exception("tavin::msg::controlmessages::v1",
                    Text::format("Invalid tavin::pb::controlmessages::v1::Pipeline.")) {}
};

// The Version written for a generation: 2, 3 or -1.
int pipeline_version(System_kind kind) noexcept;

// Throws Invalid_pipeline unless the pipeline fits the generation. Any
// kind: every required field is set. System_v1: recording settings, when
// present, hold no input and no output pipes. System_v2: no grabbers;
// recording settings, when present, are named "System V2 Pipeline" and have
// no name suffix and no size limits; Version is 3.
void validate_pipeline(const pb::controlmessages::v1::Pipeline& pipeline, System_kind kind);

// A new, empty pipeline holding only the Version of the generation.
std::unique_ptr<pb::controlmessages::v1::Pipeline> make_pipeline(System_kind kind);

// The pipeline's recording settings with an empty graph: created when
// absent, named "System V2 Pipeline" for Version 3 and "System V1 Pipeline"
// otherwise; when present, their four lists are emptied and every other
// field (the name included) is kept.
pb::controlmessages::v1::RecordingSettings& mutable_recording_settings(pb::controlmessages::v1::Pipeline& pipeline);

} // namespace tavin::msg::controlmessages::v1
