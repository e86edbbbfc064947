#include "tavin/sch/eng/detail/bus_scheduler_data.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tavin::sch::Component_set;
using tavin::sch::Connection_direction;
using tavin::sch::Instance_id_and_pipe_id;
using tavin::sch::Vertex_kind;
using tavin::sch::Vertex_path;

struct Fake_bus {};
struct Fake_cache {};
using Graph = tavin::sch::eng::detail::Bus_scheduler_data<Fake_bus, Fake_cache>;
using Component_ptr = std::shared_ptr<tavin::cmp::Component>;

constexpr auto component = Vertex_kind::Component;
constexpr auto pipe = Vertex_kind::Scheduler_pipe;

// The graph only stores, compares and hands out component pointers, so
// distinct non-owning addresses stand in for components.
class Fake_components {
public:
    // Uses the aliasing constructor with an empty owner, so nothing is ever deleted. Equal indexes
    // give equal pointers, but they must not be dereferenced, as no component lives there. The
    // index must stay below 16.
    Component_ptr operator[](std::size_t i) {
        return Component_ptr(std::shared_ptr<void>(), reinterpret_cast<tavin::cmp::Component*>(&storage_[i]));
    }

private:
    // max_align_t elements keep the addresses distinct and suitably aligned for the cast.
    std::array<std::max_align_t, 16> storage_{};
};

// Lists the vertex ids in the order of traversal. With upstream 1 connections are followed against
// their direction, with 0 along it. Both ends of the loop need the same value, because iterators
// of different directions never compare equal and the loop would miss its end.
std::vector<std::size_t> walk(const Graph& graph, int upstream, std::size_t start) {
    std::vector<std::size_t> ids;
    for (auto it = graph.traversal_begin(upstream, start); it != graph.traversal_end(upstream); ++it)
        ids.push_back(it->id);
    return ids;
}

// Searches by name and counts answer with nothing on an empty graph, while access by vertex id
// throws, as does starting a traversal at a vertex that does not exist.
TEST(BusSchedulerData, EmptyGraph) {
    Graph graph;
    EXPECT_TRUE(graph.empty());
    EXPECT_EQ(graph.size(), 0u);
    EXPECT_EQ(graph.vertices_begin(), graph.vertices_end());
    EXPECT_TRUE(graph.get_components().empty());
    EXPECT_FALSE(graph.find_component("a").has_value());
    EXPECT_FALSE(graph.find_pipe("").has_value());
    EXPECT_EQ(graph.count_input_connections({"a", "x"}), 0u);
    EXPECT_THROW(graph.get_vertex(0), std::out_of_range);
    EXPECT_THROW(graph.traversal_begin(0, 0), std::out_of_range);
}

// in -> A.i; A.o -> B.x, C.x and out; B.y -> C.x
class BusSchedulerDataQueries : public ::testing::Test {
protected:
    void SetUp() override {
        graph.add_pipe("in", nullptr);      // vertex 0, pipe 0
        graph.add_component("A", fakes[0]);  // vertex 1, component 0
        graph.add_component("B", fakes[1]);  // vertex 2, component 1
        graph.add_component("C", fakes[2]);  // vertex 3, component 2
        graph.add_pipe("out", nullptr);     // vertex 4, pipe 1
        // connect takes an index within the kind, not a vertex id: component 2 is C, which is
        // vertex 3, and pipe 1 is "out", which is vertex 4.
        graph.connect(pipe, 0, "", component, 0, "i");
        graph.connect(component, 0, "o", component, 1, "x");
        graph.connect(component, 0, "o", component, 2, "x");
        graph.connect(component, 0, "o", pipe, 1, "");
        graph.connect(component, 1, "y", component, 2, "x");
        graph.connect(component, 1, "y", component, 2, "x");  // listed twice: recorded once
    }

    // Declared before the graph, so it outlives the pointers the graph holds into it.
    Fake_components fakes;
    Graph graph;
};

TEST_F(BusSchedulerDataQueries, VerticesAndLookups) {
    EXPECT_FALSE(graph.empty());
    ASSERT_EQ(graph.size(), 5u);
    const struct {
        Vertex_kind kind;
        std::size_t index;
    } expected[] = {{pipe, 0}, {component, 0}, {component, 1}, {component, 2}, {pipe, 1}};
    std::size_t id = 0;
    for (auto it = graph.vertices_begin(); it != graph.vertices_end(); ++it, ++id) {
        SCOPED_TRACE(id);
        ASSERT_LT(id, std::size(expected));
        EXPECT_EQ(it->id, id);
        EXPECT_EQ(it->kind, expected[id].kind);
        EXPECT_EQ(it->index, expected[id].index);
        // Comparing addresses shows that the iterator refers to the stored vertex and not to a
        // copy.
        EXPECT_EQ(&*it, &graph.get_vertex(id));
    }
    EXPECT_EQ(id, 5u);

    EXPECT_EQ(graph.find_component("B"), 1u);
    EXPECT_EQ(graph.find_pipe("out"), 1u);
    EXPECT_FALSE(graph.find_component("in").has_value()) << "pipes and components have separate maps";
    EXPECT_EQ(graph.get_component(2).component, fakes[2]);
    EXPECT_EQ(graph.get_components(), (Component_set{fakes[0], fakes[1], fakes[2]}));
}

TEST_F(BusSchedulerDataQueries, ConnectionQueriesAnswerAlikeWhateverTheDirection) {
    const struct {
        Instance_id_and_pipe_id pipe;
        std::size_t count;
        Component_set components;
    } cases[] = {
        // Three peers, but the scheduler pipe "out" is not a component.
        {{"A", "o"}, 3, {fakes[1], fakes[2]}},
        // The input pipe feeding A is not a component either.
        {{"A", "i"}, 1, {}},
        {{"C", "x"}, 2, {fakes[0], fakes[1]}},
        {{"B", "y"}, 1, {fakes[2]}},
        {{"B", "z"}, 0, {}},
        {{"D", "x"}, 0, {}},
        {{"out", ""}, 0, {}},
    };
    // The input and output variants give the same answer because the direction of the entry is not
    // considered. An unknown component or pipe yields zero and an empty set instead of an
    // exception. "out" also counts zero although it is connected, since the name is looked up
    // among components.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pipe.instance_id + "." + c.pipe.pipe_id);
        EXPECT_EQ(graph.count_input_connections(c.pipe), c.count);
        EXPECT_EQ(graph.count_output_connections(c.pipe), c.count);
        EXPECT_EQ(graph.get_input_components(c.pipe), c.components);
        EXPECT_EQ(graph.get_output_components(c.pipe), c.components);
    }
}

TEST_F(BusSchedulerDataQueries, ConnectionsAreRecordedOnBothEnds) {
    const auto& a = graph.get_vertex(1).connections;
    EXPECT_EQ(a.at("i").direction, Connection_direction::Incoming);
    EXPECT_EQ(a.at("o").direction, Connection_direction::Outgoing);
    using Peers = std::set<std::pair<std::size_t, std::string>>;
    EXPECT_EQ(a.at("o").peers, (Peers{{2, "x"}, {3, "x"}, {4, ""}}));
    EXPECT_EQ(graph.get_vertex(3).connections.at("x").peers, (Peers{{1, "o"}, {2, "y"}}));
    EXPECT_EQ(graph.get_vertex(0).connections.at("").peers, (Peers{{1, "i"}}));

    // An entry keeps the direction it was created with.
    graph.connect(component, 2, "x", pipe, 1, "");
    // C.x was created as incoming by A.o. Using it as a source now adds "out" as its third peer,
    // beside A.o and B.y, but does not turn the direction.
    EXPECT_EQ(graph.get_vertex(3).connections.at("x").direction, Connection_direction::Incoming);
    EXPECT_EQ(graph.get_vertex(3).connections.at("x").peers.size(), 3u);
}

TEST_F(BusSchedulerDataQueries, RefusesDuplicateNamesAndUnknownEnds) {
    EXPECT_THROW(graph.add_component("A", fakes[5]), tavin::cntr::Map_insertion_failure);
    EXPECT_THROW(graph.add_pipe("in", nullptr), tavin::cntr::Map_insertion_failure);
    // A refused name leaves no half-added vertex behind.
    EXPECT_EQ(graph.size(), 5u);
    try {
        graph.add_pipe("out", nullptr);
        FAIL();
    } catch (const tavin::Exception& e) {
        EXPECT_STREQ(e.what(), "tavin::cntr: Map insertion failed.");
    }
    // Both indexes lie one past the end: components run from 0 to 2 and pipes from 0 to 1.
    EXPECT_THROW(graph.connect(component, 3, "o", pipe, 0, ""), std::out_of_range);
    EXPECT_THROW(graph.connect(component, 0, "o", pipe, 2, ""), std::out_of_range);
}

TEST_F(BusSchedulerDataQueries, UpstreamTraversalFromOutputPipeReachesItsFeeders) {
    // out(4) <- A(1) <- in(0); B and C do not feed out.
    EXPECT_EQ(walk(graph, 1, 4), (std::vector<std::size_t>{4, 1, 0}));
    // The result is indexed by vertex id. A path lists the vertices passed before the target, so
    // vertex 0 has {4, 1}. The start has one empty path, and a vertex that is not reached has no
    // path at all.
    const auto paths = graph.get_paths(1, 4);
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(paths[4], (std::vector<Vertex_path>{{}}));
    EXPECT_EQ(paths[1], (std::vector<Vertex_path>{{4}}));
    EXPECT_EQ(paths[0], (std::vector<Vertex_path>{{4, 1}}));
    EXPECT_TRUE(paths[2].empty());
    EXPECT_TRUE(paths[3].empty());
    // Downstream from the input pipe reaches everything but nothing twice.
    EXPECT_EQ(walk(graph, 0, 0), (std::vector<std::size_t>{0, 1, 4, 3, 2}));
    // Directions other than 0 and 1 give an empty result and do not throw.
    EXPECT_TRUE(graph.get_paths(2, 0).empty());
    EXPECT_TRUE(graph.get_paths(-1, 0).empty());
}

// In the diamond, A pushes 1 and 2; 2 is popped first and pushes 3, so the order is 0, 2, 3, 1.
// When 1 is visited, D is already done, so the path {0, 1} is not recorded. In the other case D is
// pushed from A and again from C while still unvisited, so it gets {0, 2} and {0} but is visited
// once.
TEST(BusSchedulerData, DepthFirstVisitsLastPushedPeerFirst) {
    struct Edge {
        std::size_t from, to;
        std::string from_pipe;
    };
    const struct {
        const char* name;
        std::vector<std::string> vertices;  // component names, in id order
        std::vector<Edge> edges;
        std::vector<std::size_t> order;
        std::vector<std::vector<Vertex_path>> paths;
    } cases[] = {
        // Diamond A0 -> B1, C2 (one output pipe); B, C -> D3.
        {"diamond",
         {"A", "B", "C", "D"},
         {{0, 1, "o"}, {0, 2, "o"}, {1, 3, "o"}, {2, 3, "o"}},
         {0, 2, 3, 1},
         {{{}}, {{0}}, {{0}}, {{0, 2}}}},
        // A0 -> D1, C2 (one output pipe); C -> D. D is pushed twice before
        // it is visited and collects both paths.
        {"pushed twice",
         {"A", "D", "C"},
         {{0, 1, "o"}, {0, 2, "o"}, {2, 1, "o"}},
         {0, 2, 1},
         {{{}}, {{0, 2}, {0}}, {{0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake_components fakes;
        Graph graph;
        // With components alone in the graph, the component index equals the vertex id, so the
        // edges, the order and the paths can use the same numbers.
        for (std::size_t i = 0; i < c.vertices.size(); ++i) graph.add_component(c.vertices[i], fakes[i]);
        for (const auto& e : c.edges) graph.connect(component, e.from, e.from_pipe, component, e.to, "i");
        EXPECT_EQ(walk(graph, 0, 0), c.order);
        EXPECT_EQ(graph.get_paths(0, 0), c.paths);
    }
}

TEST(BusSchedulerData, TraversalIteratorsCopyIndependently) {
    Fake_components fakes;
    Graph graph;
    graph.add_component("A", fakes[0]);
    graph.add_component("B", fakes[1]);
    graph.connect(component, 0, "o", component, 1, "i");
    auto first = graph.traversal_begin(0, 0);
    // The copy has its own traversal state: advancing one iterator leaves the other in place, and
    // they are equal again once both have taken the same step.
    auto copy = first;
    ++first;
    EXPECT_EQ(copy->id, 0u);
    EXPECT_EQ(first->id, 1u);
    EXPECT_FALSE(first == copy);
    ++copy;
    EXPECT_TRUE(first == copy);
    ++first;
    EXPECT_EQ(first, graph.traversal_end(0));
    EXPECT_FALSE(first == graph.traversal_end(1)) << "iterators of the two directions never compare equal";
}

} // namespace
