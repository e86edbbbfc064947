#pragma once
// Depth-first traversal over the vertex list of a scheduler engine's graph.
// Do not include directly; use tavin/sch/eng/detail/bus_scheduler_data.h.
//
// Direction 0 follows connection entries of direction Outgoing
// (downstream), direction 1 entries of direction Incoming (upstream). The
// iterator keeps a stack of (vertex id, path), a visited bit per vertex and
// the paths by which each vertex was reached. Each reachable vertex is
// yielded once; of the peers of one vertex the last pushed (highest vertex
// id, then pipe id) is visited first.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "tavin/sch/scheduler_data.h"
#include "tavin/sch/scheduler_vertex.h"
#include "tavin/sch/vertex_iterator.h"

namespace tavin::sch::eng::detail {

template <int Direction>
class Bus_scheduler_data_iterator_DFS final : public Vertex_iterator::Implementation {
    static_assert(Direction == 0 || Direction == 1);

public:
    // The end iterator of a traversal over the vertices.
    explicit Bus_scheduler_data_iterator_DFS(const std::vector<Scheduler_vertex>& vertices);
    // A traversal from start, positioned on it. Throws std::out_of_range
    // for a start id not in the list.
    Bus_scheduler_data_iterator_DFS(const std::vector<Scheduler_vertex>& vertices, std::size_t start);

    std::unique_ptr<Vertex_iterator::Implementation> clone() const override;
    const Scheduler_vertex& dereference() const override;
    void increment() override;
    bool equal(const Vertex_iterator::Implementation& other) const override;

    bool at_end() const noexcept { return at_end_; }
    // The paths by which each vertex has been reached so far, by vertex id.
    const std::vector<std::vector<Vertex_path>>& paths() const noexcept { return paths_; }

private:
    const std::vector<Scheduler_vertex>* vertices_;
    std::vector<std::pair<std::size_t, Vertex_path>> stack_;
    std::vector<bool> visited_;
    std::vector<std::vector<Vertex_path>> paths_;
    std::size_t current_ = 0;
    bool at_end_ = true;
};

extern template class Bus_scheduler_data_iterator_DFS<0>;
extern template class Bus_scheduler_data_iterator_DFS<1>;

} // namespace tavin::sch::eng::detail
