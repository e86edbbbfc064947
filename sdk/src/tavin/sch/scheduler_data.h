#pragma once
// tavin::sch::Scheduler_data: the whole graph of a scheduler engine, as the
// engine node, the output catalogue and the connection statistics read it.
// Vertices are components and scheduler pipes (Scheduler_vertex); the
// connections between them are recorded on both ends.
//
// Read-only after construction; any thread may query it without locking.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "tavin/sch/connection_information.h"
#include "tavin/sch/scheduler_vertex.h"
#include "tavin/sch/vertex_iterator.h"

namespace tavin::sch {

class Scheduler_pipe;

// What the graph keeps per component. Concrete graphs extend it with the
// component's pipe nodes; the component pointer always comes first.
struct Component_entry {
    std::shared_ptr<cmp::Component> component;
};

// Direction of a depth-first traversal: Downstream follows outgoing
// connections, Upstream incoming ones.
enum class Traversal_direction : int {
    Downstream = 0,
    Upstream = 1,
};

// A path: the vertex ids from the start vertex up to (not including) the
// vertex it leads to.
using Vertex_path = std::vector<std::size_t>;

class Scheduler_data : public Connection_information {
public:
    // Walks all vertices in id order.
    virtual Vertex_iterator vertices_begin() const = 0;
    virtual Vertex_iterator vertices_end() const = 0;
    virtual bool empty() const = 0;
    virtual std::size_t size() const = 0;
    // Throws std::out_of_range for an id not in the graph.
    virtual const Scheduler_vertex& get_vertex(std::size_t id) const = 0;

    // The index of the component with that instance id, or of the scheduler
    // pipe with that name; empty when there is none.
    virtual std::optional<std::size_t> find_component(std::string_view instance_id) const = 0;
    virtual std::optional<std::size_t> find_pipe(std::string_view name) const = 0;
    // Throw std::out_of_range for an index not in the graph.
    virtual const Component_entry& get_component(std::size_t index) const = 0;
    virtual const std::shared_ptr<Scheduler_pipe>& get_pipe(std::size_t index) const = 0;

    // Depth-first traversal from a start vertex, each reachable vertex
    // yielded once; upstream when the flag is non-zero, else downstream.
    // Throws std::out_of_range for a start id not in the graph.
    virtual Vertex_iterator traversal_begin(int upstream, std::size_t start) const = 0;
    virtual Vertex_iterator traversal_end(int upstream) const = 0;

    // Runs the traversal to its end and gives, for every vertex id, the
    // paths by which the traversal reached it (empty for vertices never
    // reached, one empty path for the start). The direction is 0
    // (downstream) or 1 (upstream); any other value gives an empty result.
    virtual std::vector<std::vector<Vertex_path>> get_paths(int direction, std::size_t start) const = 0;
};

} // namespace tavin::sch
