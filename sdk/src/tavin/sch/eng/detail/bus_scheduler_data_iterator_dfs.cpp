/*
 * Walks the graph one vertex per increment, carrying with each stacked vertex the path that led to
 * it. A vertex may be stacked several times before its first visit; each pop records a path, but
 * only the first one stops the walk. The vertex list is held by pointer, so it must outlive the
 * traversal and its clones.
 */
#include "tavin/sch/eng/detail/bus_scheduler_data_iterator_dfs.h"

#include <stdexcept>

namespace tavin::sch::eng::detail {

template <int Direction>
Bus_scheduler_data_iterator_DFS<Direction>::Bus_scheduler_data_iterator_DFS(
    const std::vector<Scheduler_vertex>& vertices)
    : vertices_(&vertices) {}

template <int Direction>
Bus_scheduler_data_iterator_DFS<Direction>::Bus_scheduler_data_iterator_DFS(
    const std::vector<Scheduler_vertex>& vertices, std::size_t start)
    : vertices_(&vertices), visited_(vertices.size(), false), paths_(vertices.size()), at_end_(false) {
    // Checked before increment, which indexes the vertex list and the visited bits with the start
    // id unchecked.
    if (start >= vertices.size()) throw std::out_of_range("Traversal start is not a vertex of the graph.");
    stack_.emplace_back(start, Vertex_path{});
    increment();
}

template <int Direction>
std::unique_ptr<Vertex_iterator::Implementation> Bus_scheduler_data_iterator_DFS<Direction>::clone() const {
    return std::make_unique<Bus_scheduler_data_iterator_DFS>(*this);
}

template <int Direction>
const Scheduler_vertex& Bus_scheduler_data_iterator_DFS<Direction>::dereference() const {
    return (*vertices_)[current_];
}

template <int Direction>
void Bus_scheduler_data_iterator_DFS<Direction>::increment() {
    constexpr auto followed = Direction == 0 ? Connection_direction::Outgoing : Connection_direction::Incoming;
    while (!stack_.empty()) {
        auto [vertex, path] = std::move(stack_.back());
        stack_.pop_back();
        Vertex_path extended = path;
        extended.push_back(vertex);
        for (const auto& [pipe_id, entry] : (*vertices_)[vertex].connections) {
            if (entry.direction != followed) continue;
            for (const auto& peer : entry.peers) {
                if (!visited_[peer.first]) stack_.emplace_back(peer.first, extended);
            }
        }
        // Recorded before the visited test so that later arrivals add their path too. If 0 pushes
        // 1 and then 2, and 2 pushes 1 again, vertex 1 is yielded with path 0, 2 and its older
        // entry then adds path 0.
        paths_[vertex].push_back(std::move(path));
        if (visited_[vertex]) continue;
        visited_[vertex] = true;
        current_ = vertex;
        return;
    }
    at_end_ = true;
}

template <int Direction>
bool Bus_scheduler_data_iterator_DFS<Direction>::equal(const Vertex_iterator::Implementation& other) const {
    const auto& that = static_cast<const Bus_scheduler_data_iterator_DFS&>(other);
    // An end iterator has no stack to compare, so two finished traversals are equal whatever they
    // walked.
    if (at_end_ || that.at_end_) return at_end_ == that.at_end_;
    return vertices_ == that.vertices_ && current_ == that.current_ && stack_ == that.stack_;
}

template class Bus_scheduler_data_iterator_DFS<0>;
template class Bus_scheduler_data_iterator_DFS<1>;

} // namespace tavin::sch::eng::detail
