/*
 * Fills a protobuf pipeline in place, each add helper appending one element to a list in its
 * recording settings. The caller starts with make_v2_pipeline() and chooses the ids itself;
 * connections refer to these ids, and the helpers check neither that an id exists nor that it is
 * unique.
 */
#include "support/pipeline_definition.h"

#include "tavin/core/system_kind.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::test {

namespace pbc = tavin::pb::controlmessages::v1;

pbc::Pipeline make_v2_pipeline() {
    pbc::Pipeline pipeline = *msg::controlmessages::v1::make_pipeline(System_kind::System_v2);
    // The returned reference is not needed; the call is made so that the settings exist in this
    // copy.
    msg::controlmessages::v1::mutable_recording_settings(pipeline);
    return pipeline;
}

void add_input_pipe(pbc::Pipeline& pipeline, std::int32_t id, const std::string& name) {
    auto& pipe = *pipeline.mutable_recordingsettings()->add_pipelineinputpipes();
    pipe.set_id(id);
    pipe.set_name(name);
}

void add_output_pipe(pbc::Pipeline& pipeline, std::int32_t id, const std::string& name) {
    auto& pipe = *pipeline.mutable_recordingsettings()->add_pipelineoutputpipes();
    pipe.set_id(id);
    pipe.set_name(name);
}

void add_component(pbc::Pipeline& pipeline, std::int32_t id, const std::string& name, const std::string& type,
                   const std::map<std::string, std::string>& properties) {
    auto& definition = *pipeline.mutable_recordingsettings()->add_pipelinecomponents();
    definition.set_id(id);
    definition.set_name(name);
    definition.set_componenttype(type);
    // The map hands out its keys in sorted order, so properties are added in that order and no key
    // comes twice.
    for (const auto& [key, value] : properties) {
        auto& property = *definition.add_properties();
        property.set_key(key);
        property.add_values()->set_stringvalue(value);
    }
}

void add_connection(pbc::Pipeline& pipeline, std::int32_t from, std::int32_t to, const std::string& from_pipe,
                    const std::string& to_pipe) {
    auto& connection = *pipeline.mutable_recordingsettings()->add_pipelinecomponentconnections();
    connection.set_fromid(from);
    connection.set_toid(to);
    connection.set_order(0);
    connection.set_threadmode(pbc::PipelineComponentConnection::UNKNOWN);
    // An empty name leaves the field unset instead of setting it to an empty string.
    if (!from_pipe.empty()) connection.set_frompipeid(from_pipe);
    if (!to_pipe.empty()) connection.set_topipeid(to_pipe);
}

} // namespace tavin::test
