#pragma once
// A vertex of a scheduler engine's graph: one per component and one per
// scheduler pipe, numbered in the order they were added. Its connections
// are keyed by the vertex's local pipe id (a component's input or output
// pipe id; the empty text for a scheduler pipe).

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace tavin::sch {

enum class Vertex_kind : std::int32_t {
    Component = 0,
    Scheduler_pipe = 1,
};

enum class Connection_direction : std::int32_t {
    Incoming = 0,
    Outgoing = 1,
};

// The connections recorded under one local pipe id. The direction is fixed
// by the first connection recorded under that key; peers are (peer vertex
// id, peer pipe id), ordered by vertex id, then pipe id, each held once.
struct Connection_entry {
    Connection_direction direction = Connection_direction::Incoming;
    std::set<std::pair<std::size_t, std::string>> peers;
};

struct Scheduler_vertex {
    // Position in the vertex list.
    std::size_t id = 0;
    Vertex_kind kind = Vertex_kind::Component;
    // Position in the component list (kind Component) or the pipe list.
    std::size_t index = 0;
    std::map<std::string, Connection_entry> connections;
};

} // namespace tavin::sch
