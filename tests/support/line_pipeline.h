#pragma once
// A pipeline in a line, for the engine benchmarks and tests: scheduler
// input pipe "in" (id 1000), a line of `components` components "f1" ... "fn" of one class
// (ids 1 to n, each from its pipe "in" to its pipe "out"), scheduler output
// pipe "out" (id 1001); with no components "in" joins "out" directly.

#include <string>

#include "tavin/core/system_kind.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::test {

inline pb::controlmessages::v1::Pipeline make_line(int components, const std::string& component_type) {
    auto pipeline = *msg::controlmessages::v1::make_pipeline(System_kind::System_v2);
    auto& settings = msg::controlmessages::v1::mutable_recording_settings(pipeline);
    auto* in = settings.add_pipelineinputpipes();
    in->set_id(1000);
    in->set_name("in");
    auto* out = settings.add_pipelineoutputpipes();
    out->set_id(1001);
    out->set_name("out");
    const auto connect = [&settings](int from, int to, const char* from_pipe, const char* to_pipe) {
        auto* c = settings.add_pipelinecomponentconnections();
        c->set_fromid(from);
        c->set_toid(to);
        c->set_order(0);
        c->set_threadmode(pb::controlmessages::v1::PipelineComponentConnection::UNKNOWN);
        if (*from_pipe) c->set_frompipeid(from_pipe);
        if (*to_pipe) c->set_topipeid(to_pipe);
    };
    for (int i = 1; i <= components; ++i) {
        auto* d = settings.add_pipelinecomponents();
        d->set_id(i);
        d->set_name("f" + std::to_string(i));
        d->set_componenttype(component_type);
        connect(i == 1 ? 1000 : i - 1, i, i == 1 ? "" : "out", "in");
    }
    if (components == 0)
        connect(1000, 1001, "", "");
    else
        connect(components, 1001, "out", "");
    return pipeline;
}

} // namespace tavin::test
