/*
 * Takes a pipeline's components through initialising, starting and stopping, and turns each
 * failure into either a logged line and a carry-on or an abort reported as false. Where a step
 * consults the component's own start-failure handling, that property picks the outcome. The
 * context must be filled before the initialise and start loops, since both hand it to the
 * components. An aborted start runs the stop loop over the whole set, so stop also reaches
 * components that were never started.
 */
#include "tavin/sch/eng/detail/engine_components.h"

#include <any>

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/component.h"
#include "tavin/cmp/initialization_context.h"
#include "tavin/log/entry.h"

namespace tavin::sch::eng::detail {

namespace {

void log_line(log::Severity severity, const Text& text) {
    log::Entry(severity).write(prefix_message(Text("Scheduler engine"), text));
}

void log_component(log::Severity severity, const char* pattern, const cmp::Component& component) {
    log_line(severity, format(Text::format(pattern), cmp::get_instance_id(component.get_property_access())));
}

cmp::Start_failure_handling failure_handling(const cmp::Component& component) {
    return cmp::get_start_failure_handling(component.get_property_access());
}

} // namespace

// std::any_cast matches the exact stored type, so a reader has to ask for const
// Connection_information*; a non-const pointer or a derived graph type fails. Only the address is
// stored, so the graph must outlive every use of the context.
void make_initialization_context(cmp::Initialization_context& context, const Connection_information& graph) {
    context.set(cmp::Initialization_context::connection_information_key(),
                std::any(static_cast<const Connection_information*>(&graph)));
}

bool initialize_components(const Component_set& components, const cmp::Initialization_context& context) {
    for (const auto& component : components) {
        if (component->initialize(context)) continue;
        switch (failure_handling(*component)) {
        case cmp::Start_failure_handling::Abort_starting_pipeline:
            log_component(log::Severity::Error, "Error initializing component '%s'. Aborting setting pipeline.",
                          *component);
            // Nothing is undone: with A, B and C in set order and B failing, A stays initialised
            // and C is never asked.
            return false;
        case cmp::Start_failure_handling::Continue_starting_pipeline:
            log_component(log::Severity::Warning, "Error initializing component '%s'. Continuing setting pipeline.",
                          *component);
            break;
        }
    }
    log_line(log::Severity::Info, Text::format("Pipeline set."));
    return true;
}

bool start_components(const Component_set& components, const cmp::Initialization_context& context) {
    // Passing Error makes the closing "Pipeline stopped." line stand out from that of an ordinary
    // stop.
    const auto abort = [&components] {
        stop_components(components, log::Severity::Error);
        return false;
    };
    for (const auto& component : components) {
        switch (component->get_state()) {
        case cmp::Component_state::Uninitialized:
            if (!component->initialize(context)) {
                log_component(log::Severity::Warning,
                              "Error initializing component '%s'. Continuing starting pipeline.", *component);
                // Skips the component whatever its failure handling says, so a late initialisation
                // failure does not abort the start.
                continue;
            }
            // A component initialised just now is started in the same pass.
            [[fallthrough]];
        case cmp::Component_state::Initialized:
            if (component->start()) continue;
            switch (failure_handling(*component)) {
            case cmp::Start_failure_handling::Abort_starting_pipeline:
                log_component(log::Severity::Error, "Error starting component '%s'. Aborting starting pipeline.",
                              *component);
                return abort();
            case cmp::Start_failure_handling::Continue_starting_pipeline:
                log_component(log::Severity::Warning, "Error starting component '%s'. Continuing starting pipeline.",
                              *component);
                break;
            }
            continue;
        case cmp::Component_state::Stopping:
            log_component(log::Severity::Error, "Component '%s' is stopping. Aborting starting pipeline.", *component);
            return abort();
        // Tolerated, so a start may run over a set that is partly running; a later abort in the
        // same loop stops this component too.
        case cmp::Component_state::Started:
            log_component(log::Severity::Warning, "Component '%s' is already running. Continuing starting pipeline.",
                          *component);
            continue;
        }
    }
    log_line(log::Severity::Info, Text::format("Pipeline started."));
    return true;
}

void stop_components(const Component_set& components, log::Severity severity) {
    // A component that fails to stop is logged and the loop goes on, so the rest are still asked.
    for (const auto& component : components)
        if (!component->stop()) log_component(log::Severity::Error, "Unable to stop component '%s.", *component);
    log_line(severity, Text::format("Pipeline stopped."));
}

} // namespace tavin::sch::eng::detail
