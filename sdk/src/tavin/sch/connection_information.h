#pragma once
// tavin::sch::Connection_information: the view of a scheduler engine's
// graph that components get at initialisation. It answers which components
// exist and what is connected to one component pipe.
//
// The graph is built before the engine is shared and never changes after,
// so every query is read-only and may be called from any thread.

#include <cstddef>
#include <memory>
#include <set>

#include "tavin/sch/instance_id_and_pipe_id.h"

namespace tavin::cmp {
class Component;
}

namespace tavin::sch {

// Components ordered by object identity (their address).
using Component_set = std::set<std::shared_ptr<cmp::Component>>;

class Connection_information {
public:
    virtual ~Connection_information() = default;

    // Every component of the graph.
    virtual Component_set get_components() const = 0;

    // The components at the other end of every connection recorded at the
    // given component pipe, whatever its direction; scheduler pipes are
    // left out. Empty when the component or the pipe has no connection.
    // The input and output forms answer alike.
    virtual Component_set get_input_components(const Instance_id_and_pipe_id& pipe) const = 0;
    // The number of connections (peers) recorded at the given component
    // pipe, whatever its direction; 0 when there is none.
    virtual std::size_t count_input_connections(const Instance_id_and_pipe_id& pipe) const = 0;
    virtual Component_set get_output_components(const Instance_id_and_pipe_id& pipe) const = 0;
    virtual std::size_t count_output_connections(const Instance_id_and_pipe_id& pipe) const = 0;
};

} // namespace tavin::sch
