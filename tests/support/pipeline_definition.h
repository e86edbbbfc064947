#pragma once
// Pipeline definitions for tests, built a piece at a time: scheduler pipes,
// components with text property values, and connections.

#include <cstdint>
#include <map>
#include <string>

namespace tavin::pb::controlmessages::v1 {
class Pipeline;
}

namespace tavin::test {

// An empty pipeline for the second system generation, with its recording
// settings.
pb::controlmessages::v1::Pipeline make_v2_pipeline();

void add_input_pipe(pb::controlmessages::v1::Pipeline& pipeline, std::int32_t id, const std::string& name);
void add_output_pipe(pb::controlmessages::v1::Pipeline& pipeline, std::int32_t id, const std::string& name);
// Each property gets its text as its one value.
void add_component(pb::controlmessages::v1::Pipeline& pipeline, std::int32_t id, const std::string& name,
                   const std::string& type, const std::map<std::string, std::string>& properties = {});
// An empty pipe id is left out (the end is a scheduler pipe).
void add_connection(pb::controlmessages::v1::Pipeline& pipeline, std::int32_t from, std::int32_t to,
                    const std::string& from_pipe, const std::string& to_pipe);

} // namespace tavin::test
