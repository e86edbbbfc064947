/*
 * Vets the connections between a pipeline's components and logs a component that could not be
 * made, masking Secret property values in the definition it prints. The cycle check works on the
 * ids of the definitions alone, so no component has to exist yet. The failure path finds a
 * component to read the property types from, masks a copy of the definition by those types, and
 * writes it at Debug after a short Error line.
 */
#include "tavin/sch/eng/detail/build_scheduler_graph.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include <google/protobuf/text_format.h>

#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_value.h"
#include "tavin/log/entry.h"

namespace tavin::sch::eng::detail {

namespace {

const Text& owner() {
    static const Text prefix("Scheduler engine");
    return prefix;
}

// A component of the definition's type, made only to learn the types of
// its properties; empty when none can be made.
std::shared_ptr<cmp::Component> make_reference_component(
    const pb::controlmessages::v1::PipelineComponentDefinition& definition) {
    // A definition carrying both ids gets no reference component, so its property values are left
    // out of the log.
    if (definition.has_deviceid() && definition.has_discovererid()) return nullptr;
    try {
        const auto manager = cmp::Component_manager::get_instance();
        const std::string& type = definition.componenttype();
        return manager->create_component([&type](const cmp::Component_info& info) { return info.class_name() == type; });
    } catch (const std::exception&) {
        // Runs while another failure is being logged: an exception leaving here would replace the
        // one the graph builder is about to rethrow.
        return nullptr;
    }
}

} // namespace

void check_no_cycle(const pb::controlmessages::v1::RecordingSettings& settings) {
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> successors;
    std::unordered_map<std::int32_t, const std::string*> names;
    for (const auto& definition : settings.pipelinecomponents()) {
        // Gives a component without connections an empty list too, so the keys of the map double
        // as the set of known component ids.
        successors[definition.id()];
        names.emplace(definition.id(), &definition.name());
    }
    for (const auto& connection : settings.pipelinecomponentconnections()) {
        const auto from = successors.find(connection.fromid());
        if (from != successors.end() && successors.count(connection.toid()))
            from->second.push_back(connection.toid());
    }
    // Depth-first with an explicit stack: a long line of components must
    // not exhaust the thread's stack either.
    enum class Mark { unseen, open, done };
    std::unordered_map<std::int32_t, Mark> marks;
    for (const auto& definition : settings.pipelinecomponents()) {
        const std::int32_t root = definition.id();
        if (marks[root] != Mark::unseen) continue;
        std::vector<std::pair<std::int32_t, std::size_t>> stack{{root, 0}};
        marks[root] = Mark::open;
        while (!stack.empty()) {
            auto& [id, next] = stack.back();
            const auto& targets = successors[id];
            if (next == targets.size()) {
                marks[id] = Mark::done;
                stack.pop_back();
                continue;
            }
            // Advances the stored position before the push below, which may move the stack's
            // storage and leave id and next dangling.
            const std::int32_t target = targets[next++];
            auto& mark = marks[target];
            // An open target is still on the stack, so the walk has come back to it. With
            // connections 1 to 2, 2 to 3 and 3 to 1, component 3 finds 1 open and the exception
            // names 1. A target marked done was merely reached by another route and is skipped.
            if (mark == Mark::open) {
                const Pipeline_cycle cycle(*names.at(target));
                log::Entry(log::Severity::Error).write(prefix_message(owner(), Text(cycle.what())));
                throw cycle;
            }
            if (mark == Mark::unseen) {
                mark = Mark::open;
                stack.emplace_back(target, 0);
            }
        }
    }
}

std::string describe_definition_for_log(const pb::controlmessages::v1::PipelineComponentDefinition& definition,
                                        const cmp::Component* component) {
    pb::controlmessages::v1::PipelineComponentDefinition shown(definition);
    for (auto& property : *shown.mutable_properties()) {
        cmp::Property_const_ptr known;
        if (component) known = component->get_property_access().find_property(property.key());
        if (!known) {
            // Without the property's type there is no telling a secret apart.
            property.clear_values();
            continue;
        }
        if (known->value_type() != cmp::to_index(cmp::Property_value_type::Secret)) continue;
        for (auto& value : *property.mutable_values()) {
            // Clearing first drops whatever the value held; the number of values stays visible in
            // the log.
            value.Clear();
            value.set_stringvalue("***");
        }
    }
    std::string text;
    google::protobuf::TextFormat::PrintToString(shown, &text);
    return text;
}

void log_component_creation_failure(const pb::controlmessages::v1::PipelineComponentDefinition& definition,
                                    const cmp::Component* component, const std::exception& exception) {
    // Declared outside the branch because it must own the fresh component until the raw pointer
    // has served the Debug line.
    std::shared_ptr<cmp::Component> reference;
    if (!component) {
        reference = make_reference_component(definition);
        component = reference.get();
    }
    log::Entry(log::Severity::Error)
        .write(prefix_message(owner(), format(Text::format("Error creating component '%s': %s"), definition.name(),
                                              exception.what())));
    log::Entry(log::Severity::Debug)
        .write(prefix_message(owner(), format(Text::format("Error creating component from definition: %s"),
                                              describe_definition_for_log(definition, component))));
}

} // namespace tavin::sch::eng::detail
