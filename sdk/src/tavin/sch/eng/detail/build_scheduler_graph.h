#pragma once
// Builds the graph of a bus scheduler engine from a pipeline definition:
// scheduler input pipes, components, scheduler output pipes and the
// connections between them, wired on the engine's front and back buses.
// Runs once, in the thread that constructs the engine, before the engine
// is shared. Do not include directly outside the engine.

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tavin/cmp/component.h"
#include "tavin/cmp/pb/create_component.h"
#include "tavin/core/bijection.h"
#include "tavin/core/exception.h"
#include "tavin/core/system_kind.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/sch/bus/back/component_input_pipe_node.h"
#include "tavin/sch/bus/back/component_output_pipe_node.h"
#include "tavin/sch/bus/back/scheduler_output_pipe_node.h"
#include "tavin/sch/bus/front/scheduler_input_pipe_node.h"
#include "tavin/sch/eng/detail/bus_scheduler_data.h"
#include "tavin/util/fnv1a_hash.h"

namespace tavin::sch::eng::detail {

// Scheduler input pipe name to the back-bus receiver ids its messages go
// to, in the order the connections were listed.
using Input_pipe_receivers = util::Fnv1a_text_map<std::vector<std::uint32_t>>;

// The definitions' Id and Name in one space across input pipes, components
// and output pipes. A repeated Id throws First_already_present, a repeated
// Name Second_already_present; an unknown Id std::out_of_range.
using Definition_id_table = Bijection<std::int32_t, std::string>;

// Logs the failure to create the component of a definition: at Error the
// name and the exception's text, at Debug the definition's text form. The
// component, or when it was not made a fresh one of the definition's type,
// tells the types of the property values: Secret values are shown as
// "***", values whose type cannot be resolved are left out.
void log_component_creation_failure(const pb::controlmessages::v1::PipelineComponentDefinition& definition,
                                    const cmp::Component* component, const std::exception& exception);

// The definition's multi-line text form for the log, with the values
// masked as log_component_creation_failure describes.
std::string describe_definition_for_log(const pb::controlmessages::v1::PipelineComponentDefinition& definition,
                                        const cmp::Component* component);

// Thrown when a definition names a component type that no factory makes.
class Unknown_component_type : public Exception {
public:
    explicit Unknown_component_type(const std::string& type)
        : Exception("tavin::sch::eng", format(Text::format("Unknown component type '%s'."), type)) {}
};

// Thrown when the connections between components form a cycle; names one
// component on it.
class Pipeline_cycle : public Exception {
public:
    explicit Pipeline_cycle(const std::string& component)
        : Exception("tavin::sch::eng",
                    format(Text::format("The pipeline's connections form a cycle through component '%s'."), component)) {}
};

// Throws Pipeline_cycle (logged at Error) when the connections between the
// components of the settings form a cycle: a message would then come back
// to the component that sent it, for ever. Connections from or to an id
// that names no component are left to the graph builder.
void check_no_cycle(const pb::controlmessages::v1::RecordingSettings& settings);

// The id recorded for the key; std::out_of_range when there is none.
template <typename Provider>
std::uint32_t registered_id(Provider& provider, const Instance_id_and_pipe_id& key) {
    if (!provider.has_key(key)) throw std::out_of_range("invalid unordered_map<K, T> key");
    return provider.id_of(key);
}

// Fills the graph, the back bus's receiver nodes and key table, and the
// input receivers; throws on the first failure (see the engine builder).
template <typename Back_bus, typename Output_cache>
void build_scheduler_graph(const pb::controlmessages::v1::Pipeline& pipeline,
                           const std::shared_ptr<Output_cache>& output_cache,
                           const std::shared_ptr<bus::front::Front_bus>& front_bus,
                           const std::shared_ptr<Back_bus>& back_bus, Bus_scheduler_data<Back_bus, Output_cache>& graph,
                           Input_pipe_receivers& input_receivers) {
    using Input_node = bus::back::Component_input_pipe_node<Back_bus>;
    using Output_node = bus::back::Component_output_pipe_node<Back_bus, Output_cache>;
    check_pointer(output_cache);
    check_pointer(front_bus);
    check_pointer(back_bus);

    msg::controlmessages::v1::validate_pipeline(pipeline, System_kind::System_v2);
    if (!pipeline.has_recordingsettings()) return;
    const auto& settings = pipeline.recordingsettings();
    check_no_cycle(settings);

    Definition_id_table ids;

    for (const auto& pipe : settings.pipelineinputpipes()) {
        ids.insert(pipe.id(), pipe.name());
        graph.add_pipe(pipe.name(), std::make_shared<bus::front::Scheduler_input_pipe_node>(front_bus, pipe.name()));
    }

    for (const auto& definition : settings.pipelinecomponents()) {
        std::shared_ptr<cmp::Component> component;
        try {
            ids.insert(definition.id(), definition.name());
            component = cmp::pb::create_component(definition);
            if (!component) throw Unknown_component_type(definition.componenttype());
            graph.add_component(definition.name(), component);
        } catch (const std::exception& e) {
            log_component_creation_failure(definition, component.get(), e);
            throw;
        }
    }

    for (const auto& pipe : settings.pipelineoutputpipes()) {
        ids.insert(pipe.id(), pipe.name());
        auto node = std::make_shared<bus::back::Scheduler_output_pipe_node<Output_cache>>(pipe.name(), output_cache,
                                                                                          *back_bus);
        back_bus->node_id_provider().record(Instance_id_and_pipe_id{pipe.name(), std::string()}, node->receiver_id());
        graph.add_pipe(pipe.name(), std::move(node));
    }

    for (const auto& connection : settings.pipelinecomponentconnections()) {
        const std::string& from_name = ids.second(connection.fromid());
        const std::string& to_name = ids.second(connection.toid());
        const std::string& from_pipe_id = connection.frompipeid();
        const std::string& to_pipe_id = connection.topipeid();

        // Receiving end.
        const auto to_component = graph.find_component(to_name);
        Vertex_kind to_kind = Vertex_kind::Component;
        std::size_t to_index = 0;
        std::string to_local_pipe_id;
        Instance_id_and_pipe_id receiver_key{to_name, to_pipe_id};
        if (to_component) {
            to_index = *to_component;
            to_local_pipe_id = to_pipe_id;
            auto& entry = graph.mutable_component(to_index);
            bool present = false;
            for (const auto& node : entry.input_nodes)
                if (node->pipe_id() == to_pipe_id) present = true;
            if (!present)
                entry.input_nodes.push_back(std::make_shared<Input_node>(entry.component, to_name, to_pipe_id, *back_bus));
        } else {
            to_kind = Vertex_kind::Scheduler_pipe;
            to_index = graph.find_pipe(to_name).value();
        }
        const std::uint32_t receiver_id = registered_id(back_bus->node_id_provider(), receiver_key);

        // Sending end.
        if (const auto from_component = graph.find_component(from_name)) {
            auto& entry = graph.mutable_component(*from_component);
            std::shared_ptr<Output_node> sender;
            for (const auto& node : entry.output_nodes)
                if (node->key().pipe_id == from_pipe_id) sender = node;
            if (!sender) {
                sender = std::make_shared<Output_node>(Instance_id_and_pipe_id{from_name, from_pipe_id}, entry.component,
                                                       output_cache, back_bus);
                entry.output_nodes.push_back(sender);
            }
            sender->add_receiver(receiver_id);
            graph.connect(Vertex_kind::Component, *from_component, from_pipe_id, to_kind, to_index, to_local_pipe_id);
        } else {
            input_receivers[from_name].push_back(receiver_id);
            graph.connect(Vertex_kind::Scheduler_pipe, graph.find_pipe(from_name).value(), std::string(), to_kind,
                          to_index, to_local_pipe_id);
        }
    }
}

} // namespace tavin::sch::eng::detail
