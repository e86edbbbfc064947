/*
 * Ties a pipeline definition to a system generation through two marks, its Version and the name of
 * its recording settings. make_pipeline writes the Version, mutable_recording_settings reads it
 * back to choose the name, and validate_pipeline checks the result. The Version therefore has to
 * be in place before the settings are first created.
 */
#include "tavin/msg/controlmessages/v1/pipeline.h"

#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::msg::controlmessages::v1 {

namespace pb = tavin::pb::controlmessages::v1;

namespace {

constexpr int system_v1_version = 2;
constexpr int system_v2_version = 3;
constexpr const char* system_v1_name = "System V1 Pipeline";
constexpr const char* system_v2_name = "System V2 Pipeline";

// Looks at the pipes alone: Version, settings name and grabbers play no part in this check.
bool fits_system_v1(const pb::Pipeline& pipeline) {
    if (!pipeline.has_recordingsettings()) return true;
    const auto& settings = pipeline.recordingsettings();
    return settings.pipelineinputpipes_size() == 0 && settings.pipelineoutputpipes_size() == 0;
}

bool fits_system_v2(const pb::Pipeline& pipeline) {
    if (pipeline.grabbers_size() != 0) return false;
    if (pipeline.has_recordingsettings()) {
        const auto& settings = pipeline.recordingsettings();
        if (settings.name() != system_v2_name) return false;
        // Presence counts here, not value: a size limit explicitly set to 0 is refused as well.
        if (settings.has_namesuffix() || settings.has_maximumpipelinetotalsize() ||
            settings.has_maximumpipelinesinglefilesize())
            return false;
    }
    return pipeline.has_version() && pipeline.version() == system_v2_version;
}

} // namespace

int pipeline_version(System_kind kind) noexcept {
    switch (kind) {
    case System_kind::System_v1: return system_v1_version;
    case System_kind::System_v2: return system_v2_version;
    default: return -1;
    }
}

void validate_pipeline(const pb::Pipeline& pipeline, System_kind kind) {
    // Runs for every kind and before the generation checks; for kinds other than the two it is the
    // whole check.
    if (!pipeline.IsInitialized()) throw Invalid_pipeline();
    switch (kind) {
    case System_kind::System_v1:
        if (!fits_system_v1(pipeline)) throw Invalid_pipeline();
        break;
    case System_kind::System_v2:
        if (!fits_system_v2(pipeline)) throw Invalid_pipeline();
        break;
    default: break;
    }
}

std::unique_ptr<pb::Pipeline> make_pipeline(System_kind kind) {
    auto pipeline = std::make_unique<pb::Pipeline>();
    pipeline->set_version(pipeline_version(kind));
    return pipeline;
}

pb::RecordingSettings& mutable_recording_settings(pb::Pipeline& pipeline) {
    const bool system_v2 = pipeline.has_version() && pipeline.version() == system_v2_version;
    if (!pipeline.has_recordingsettings()) {
        auto* settings = pipeline.mutable_recordingsettings();
        settings->set_name(system_v2 ? system_v2_name : system_v1_name);
        return *settings;
    }
    // Only the graph is emptied, so the name is not brought in line with the Version. Settings
    // created under Version 2 and reused after a change to 3 keep "System V1 Pipeline", which
    // fits_system_v2 rejects.
    auto* settings = pipeline.mutable_recordingsettings();
    settings->clear_pipelineinputpipes();
    settings->clear_pipelinecomponents();
    settings->clear_pipelineoutputpipes();
    settings->clear_pipelinecomponentconnections();
    return *settings;
}

} // namespace tavin::msg::controlmessages::v1
