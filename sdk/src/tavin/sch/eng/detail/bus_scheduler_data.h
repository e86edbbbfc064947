#pragma once
// tavin::sch::eng::detail::Bus_scheduler_data: the graph store of a bus
// scheduler engine. It holds the components with their component pipe
// nodes, the scheduler pipes, the name lookups of both and the vertex list
// with the connections recorded on both ends.
//
// The graph builder fills it while the engine is constructed, in the
// engine's thread; afterwards it is read-only and any thread may query it.

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tavin/cntr/exception.h"
#include "tavin/sch/eng/detail/bus_scheduler_data_iterator_dfs.h"
#include "tavin/sch/scheduler_data.h"
#include "tavin/util/fnv1a_hash.h"

namespace tavin::sch::bus::back {
template <typename Back_bus>
class Component_input_pipe_node;
template <typename Back_bus, typename Output_cache>
class Component_output_pipe_node;
} // namespace tavin::sch::bus::back

namespace tavin::sch::eng::detail {

// A component with the nodes of its connected pipes: at most one input
// node per input pipe id and one output node per output pipe id.
template <typename Back_bus, typename Output_cache>
struct Bus_component_entry : Component_entry {
    std::vector<std::shared_ptr<bus::back::Component_input_pipe_node<Back_bus>>> input_nodes;
    std::vector<std::shared_ptr<bus::back::Component_output_pipe_node<Back_bus, Output_cache>>> output_nodes;
};

// Walks a vertex list in id order.
class Vertex_list_iterator final : public Vertex_iterator::Implementation {
public:
    explicit Vertex_list_iterator(const Scheduler_vertex* position) : position_(position) {}
    std::unique_ptr<Implementation> clone() const override { return std::make_unique<Vertex_list_iterator>(*this); }
    const Scheduler_vertex& dereference() const override { return *position_; }
    void increment() override { ++position_; }
    bool equal(const Implementation& other) const override {
        return position_ == static_cast<const Vertex_list_iterator&>(other).position_;
    }

private:
    const Scheduler_vertex* position_;
};

template <typename Back_bus, typename Output_cache>
class Bus_scheduler_data final : public Scheduler_data {
public:
    using Entry = Bus_component_entry<Back_bus, Output_cache>;

    Bus_scheduler_data() = default;
    Bus_scheduler_data(const Bus_scheduler_data&) = delete;
    Bus_scheduler_data& operator=(const Bus_scheduler_data&) = delete;

    // Appends a component (with no pipe nodes yet) and its vertex. Throws
    // cntr::Map_insertion_failure when the instance id is already taken.
    void add_component(const std::string& instance_id, std::shared_ptr<cmp::Component> component) {
        if (component_indices_.contains(instance_id)) throw cntr::Map_insertion_failure();
        Entry entry;
        entry.component = std::move(component);
        components_.push_back(std::move(entry));
        component_indices_.emplace(instance_id, components_.size() - 1);
        component_vertices_.push_back(add_vertex(Vertex_kind::Component, components_.size() - 1));
    }

    // Appends a scheduler pipe and its vertex. Throws
    // cntr::Map_insertion_failure when the name is already taken.
    void add_pipe(const std::string& name, std::shared_ptr<Scheduler_pipe> pipe) {
        if (pipe_indices_.contains(name)) throw cntr::Map_insertion_failure();
        pipes_.push_back(std::move(pipe));
        pipe_indices_.emplace(name, pipes_.size() - 1);
        pipe_vertices_.push_back(add_vertex(Vertex_kind::Scheduler_pipe, pipes_.size() - 1));
    }

    // Records a connection on both of its ends: outgoing on the sender under
    // its pipe id, incoming on the receiver under its pipe id. A peer already
    // recorded is not added twice; an entry keeps the direction it was made
    // with. Throws std::out_of_range when either end is not in the graph.
    void connect(Vertex_kind from_kind, std::size_t from_index, const std::string& from_pipe_id,
                 Vertex_kind to_kind, std::size_t to_index, const std::string& to_pipe_id) {
        const std::size_t from = vertex_of(from_kind, from_index);
        const std::size_t to = vertex_of(to_kind, to_index);
        record(vertices_[from], from_pipe_id, Connection_direction::Outgoing, to, to_pipe_id);
        record(vertices_[to], to_pipe_id, Connection_direction::Incoming, from, from_pipe_id);
    }

    // The component entry, for the builder to attach pipe nodes.
    Entry& mutable_component(std::size_t index) { return components_.at(index); }
    const std::vector<Entry>& components() const noexcept { return components_; }
    const std::vector<std::shared_ptr<Scheduler_pipe>>& pipes() const noexcept { return pipes_; }

    // Connection_information

    Component_set get_components() const override {
        Component_set result;
        for (const auto& entry : components_) result.insert(entry.component);
        return result;
    }
    Component_set get_input_components(const Instance_id_and_pipe_id& pipe) const override { return peers_of(pipe); }
    std::size_t count_input_connections(const Instance_id_and_pipe_id& pipe) const override {
        const Connection_entry* entry = entry_of(pipe);
        return entry ? entry->peers.size() : 0;
    }
    Component_set get_output_components(const Instance_id_and_pipe_id& pipe) const override { return peers_of(pipe); }
    std::size_t count_output_connections(const Instance_id_and_pipe_id& pipe) const override {
        return count_input_connections(pipe);
    }

    // Scheduler_data

    Vertex_iterator vertices_begin() const override {
        return Vertex_iterator(std::make_unique<Vertex_list_iterator>(vertices_.data()));
    }
    Vertex_iterator vertices_end() const override {
        return Vertex_iterator(std::make_unique<Vertex_list_iterator>(vertices_.data() + vertices_.size()));
    }
    bool empty() const override { return vertices_.empty(); }
    std::size_t size() const override { return vertices_.size(); }
    const Scheduler_vertex& get_vertex(std::size_t id) const override { return vertices_.at(id); }

    std::optional<std::size_t> find_component(std::string_view instance_id) const override {
        return find(component_indices_, instance_id);
    }
    std::optional<std::size_t> find_pipe(std::string_view name) const override { return find(pipe_indices_, name); }
    const Component_entry& get_component(std::size_t index) const override { return components_.at(index); }
    const std::shared_ptr<Scheduler_pipe>& get_pipe(std::size_t index) const override { return pipes_.at(index); }

    Vertex_iterator traversal_begin(int upstream, std::size_t start) const override {
        if (upstream != 0) return Vertex_iterator(std::make_unique<Bus_scheduler_data_iterator_DFS<1>>(vertices_, start));
        return Vertex_iterator(std::make_unique<Bus_scheduler_data_iterator_DFS<0>>(vertices_, start));
    }
    Vertex_iterator traversal_end(int upstream) const override {
        if (upstream != 0) return Vertex_iterator(std::make_unique<Bus_scheduler_data_iterator_DFS<1>>(vertices_));
        return Vertex_iterator(std::make_unique<Bus_scheduler_data_iterator_DFS<0>>(vertices_));
    }

    std::vector<std::vector<Vertex_path>> get_paths(int direction, std::size_t start) const override {
        if (direction == 0) return run_to_end<0>(start);
        if (direction == 1) return run_to_end<1>(start);
        return {};
    }

private:
    std::size_t add_vertex(Vertex_kind kind, std::size_t index) {
        Scheduler_vertex vertex;
        vertex.id = vertices_.size();
        vertex.kind = kind;
        vertex.index = index;
        vertices_.push_back(std::move(vertex));
        return vertices_.size() - 1;
    }

    std::size_t vertex_of(Vertex_kind kind, std::size_t index) const {
        const auto& list = kind == Vertex_kind::Component ? component_vertices_ : pipe_vertices_;
        return list.at(index);
    }

    static void record(Scheduler_vertex& vertex, const std::string& pipe_id, Connection_direction direction,
                       std::size_t peer, const std::string& peer_pipe_id) {
        auto [position, inserted] = vertex.connections.try_emplace(pipe_id);
        if (inserted) position->second.direction = direction;
        position->second.peers.emplace(peer, peer_pipe_id);
    }

    const Connection_entry* entry_of(const Instance_id_and_pipe_id& pipe) const {
        const auto index = find_component(pipe.instance_id);
        if (!index) return nullptr;
        const auto& connections = vertices_[component_vertices_[*index]].connections;
        const auto position = connections.find(pipe.pipe_id);
        return position == connections.end() ? nullptr : &position->second;
    }

    Component_set peers_of(const Instance_id_and_pipe_id& pipe) const {
        Component_set result;
        const Connection_entry* entry = entry_of(pipe);
        if (!entry) return result;
        for (const auto& peer : entry->peers) {
            const Scheduler_vertex& vertex = vertices_[peer.first];
            if (vertex.kind == Vertex_kind::Component) result.insert(components_[vertex.index].component);
        }
        return result;
    }

    static std::optional<std::size_t> find(const util::Fnv1a_text_map<std::size_t>& map, std::string_view key) {
        const auto position = map.find(key);
        if (position == map.end()) return std::nullopt;
        return position->second;
    }

    template <int Direction>
    std::vector<std::vector<Vertex_path>> run_to_end(std::size_t start) const {
        Bus_scheduler_data_iterator_DFS<Direction> traversal(vertices_, start);
        while (!traversal.at_end()) traversal.increment();
        return traversal.paths();
    }

    std::vector<Entry> components_;
    util::Fnv1a_text_map<std::size_t> component_indices_ = util::make_fnv1a_text_map<std::size_t>();
    std::vector<std::shared_ptr<Scheduler_pipe>> pipes_;
    util::Fnv1a_text_map<std::size_t> pipe_indices_ = util::make_fnv1a_text_map<std::size_t>();
    std::vector<Scheduler_vertex> vertices_;
    // Vertex id of each component and of each pipe, by index.
    std::vector<std::size_t> component_vertices_;
    std::vector<std::size_t> pipe_vertices_;
};

} // namespace tavin::sch::eng::detail
