#pragma once
// The component life cycle that a bus scheduler engine drives: the
// initialisation context it hands to every component, and initialising,
// starting and stopping the components of its graph with each component's
// start-failure handling and the engine's log lines. Do not include
// directly outside the engine.
//
// Every loop walks the components in the order of the set (by object
// address). The caller holds the engine mutex.

#include <cstdint>

#include "tavin/log/severity.h"
#include "tavin/sch/connection_information.h"

namespace tavin::cmp {
class Initialization_context;
}

namespace tavin::sch::eng::detail {

// The run state of an engine.
enum class Run_state : std::int32_t {
    Stopped = 0,
    Running = 1,
    Paused = 2,
};

// Stores the graph, as a constant Connection_information pointer, under
// "connection_information".
void make_initialization_context(cmp::Initialization_context& context, const Connection_information& graph);

// Initialises every component. False as soon as one fails whose failure
// handling asks to abort; "Pipeline set." once all passed.
bool initialize_components(const Component_set& components, const cmp::Initialization_context& context);

// Starts every component by its state (initialising those left
// uninitialised first). On an abort every component is asked to stop and
// the result is false; "Pipeline started." once all passed.
bool start_components(const Component_set& components, const cmp::Initialization_context& context);

// Stops every component, then logs "Pipeline stopped." at the severity.
void stop_components(const Component_set& components, log::Severity severity);

} // namespace tavin::sch::eng::detail
