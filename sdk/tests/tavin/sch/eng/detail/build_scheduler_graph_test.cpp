/*
 * Builds small pipelines from definitions and checks the graph, the back bus nodes and the lists
 * of input receivers that come out. One object holds the buses, the graph and the receiver map
 * that a build writes to, and it turns names into node ids through the back bus, so the
 * expectations can speak of instances and pipes. The back bus runs on a scheduler that calls the
 * receiver in the sending thread and notes the delivery keys, so the test that sends messages can
 * read the keys straight afterwards without waiting. The failure tests also capture the log,
 * because a component that cannot be made has to be reported there without giving away secret
 * values.
 */
#include "tavin/sch/eng/detail/build_scheduler_graph.h"

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "support/log_capture.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/initialization_context.h"
#include "tavin/cmp/pb/invalid_pipeline_component_definition.h"
#include "tavin/sch/base/dummy_scheduler_output_cache.h"
#include "tavin/sch/bus/back/back_bus.h"

namespace tavin::sch::eng::detail {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::Pipeline_builder;

// Delivers inline and records the keys of every delivery.
class Recording_scheduler {
public:
    template <typename Message, typename Signal>
    bool schedule(const Message& message, const std::shared_ptr<Signal>& signal, const util::bus::Delivery_keys& keys) {
        {
            // The lock covers the recording alone. The signal is called after it is released,
            // because a receiver may send on in the same thread and so enter schedule again;
            // holding this non-recursive mutex across the call would deadlock. A delivery is
            // therefore recorded before the ones it causes.
            std::lock_guard lock(mutex_);
            keys_.push_back(keys);
        }
        (*signal)(message);
        // The signal has already run by now, so there is no queue that could refuse the message.
        return true;
    }
    // Returns a copy made under the lock, so the caller can iterate over it without holding the
    // mutex.
    std::vector<util::bus::Delivery_keys> keys() const {
        std::lock_guard lock(mutex_);
        return keys_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<util::bus::Delivery_keys> keys_;
};

using Back_bus = bus::back::Back_bus<util::bus::Dummy_statistics_computer, Recording_scheduler>;
using Cache = base::Dummy_scheduler_output_cache;
using Graph = Bus_scheduler_data<Back_bus, Cache>;

// Bundles the arguments of a build with the places its results go to. Tests call build at most
// once per object, so ids and names from one pipeline cannot clash with those of another.
struct Built {
    std::shared_ptr<Cache> cache = std::make_shared<Cache>();
    std::shared_ptr<bus::front::Front_bus> front_bus = std::make_shared<bus::front::Front_bus>();
    std::shared_ptr<Back_bus> back_bus = std::make_shared<Back_bus>();
    Graph graph;
    // Lists back bus node ids under the name of an input pipe. A connection that is defined twice
    // is listed twice.
    Input_pipe_receivers receivers = util::make_fnv1a_text_map<std::vector<std::uint32_t>>();

    void build(const pb::controlmessages::v1::Pipeline& pipeline) {
        build_scheduler_graph(pipeline, cache, front_bus, back_bus, graph, receivers);
    }
    // Finds the node id under which a build registered a pipe of an instance. Scheduler pipes are
    // registered with an empty pipe id, so the output pipe is id("out", "") while a component's
    // pipe is, for example, id("A", "in").
    std::uint32_t id(const std::string& instance, const std::string& pipe) {
        return registered_id(back_bus->node_id_provider(), Instance_id_and_pipe_id{instance, pipe});
    }
};

using Peers = std::set<std::pair<std::size_t, std::string>>;

class BuildSchedulerGraphTest : public test::EngineTest {};

// The synchronizer pipeline with a sequential B, selecting A's message.
Pipeline_builder synchronizer_pipeline() {
    // Making B sequential lets the test of receiver kinds see two different kinds behind one input
    // pipe: 0 for A and 1 for B.
    return test::synchronizer_pipeline("A", "tavin::sch::test::Sequential_relay");
}

// Vertex ids follow the order of creation: in 0, A 1, B 2, S 3, Sel 4, out 5. Pipes and components
// are also numbered separately within their kind, so "out" is vertex 5 but pipe 1, and S is vertex
// 3 but components()[2]. Mixing up the two numberings picks the wrong object.
TEST_F(BuildSchedulerGraphTest, BuildsTheGraphOfAPipelineWithSynchronizerAndSelector) {
    Built built;
    built.build(synchronizer_pipeline().get());
    const Graph& graph = built.graph;

    // Vertices: input pipes, components, output pipes, in definition order.
    ASSERT_EQ(graph.size(), 6u);
    EXPECT_EQ(graph.find_pipe("in"), 0u);
    EXPECT_EQ(graph.find_pipe("out"), 1u);
    EXPECT_EQ(graph.get_vertex(0).kind, Vertex_kind::Scheduler_pipe);
    for (std::size_t v = 1; v <= 4; ++v) EXPECT_EQ(graph.get_vertex(v).kind, Vertex_kind::Component);
    EXPECT_EQ(graph.get_vertex(5).kind, Vertex_kind::Scheduler_pipe);
    EXPECT_EQ(graph.get_pipe(0)->type(), Scheduler_pipe::Input);
    EXPECT_EQ(graph.get_pipe(1)->type(), Scheduler_pipe::Output);

    // Connections recorded on both ends.
    const auto& s = graph.get_vertex(3).connections;
    // There is one entry per pipe id, not per connection: S has three connections but two entries,
    // as both relays arrive at "input".
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.at("input").direction, Connection_direction::Incoming);
    EXPECT_EQ(s.at("input").peers, (Peers{{1, "out"}, {2, "out"}}));
    EXPECT_EQ(s.at("output").direction, Connection_direction::Outgoing);
    EXPECT_EQ(s.at("output").peers, (Peers{{4, "input"}}));
    // A scheduler pipe has no named pipes of its own, so its connections are stored under the
    // empty id.
    EXPECT_EQ(graph.get_vertex(0).connections.at("").peers, (Peers{{1, "in"}, {2, "in"}}));
    EXPECT_EQ(graph.get_vertex(5).connections.at("").peers, (Peers{{4, "output"}}));
    // Counts the distinct peers of S.input, which are A.out and B.out.
    EXPECT_EQ(graph.count_input_connections({"S", "input"}), 2u);

    // Input pipe receivers in connection order.
    EXPECT_THAT(built.receivers.at("in"), ElementsAre(built.id("A", "in"), built.id("B", "in")));

    // Both connections into S share one input node; each relay has one
    // output node sending to it.
    const auto& sync = graph.components()[2];
    ASSERT_EQ(sync.input_nodes.size(), 1u);
    EXPECT_EQ(sync.input_nodes[0]->receiver_id(), built.id("S", "input"));
    for (std::size_t i : {0u, 1u}) {
        const auto& relay = graph.components()[i];
        ASSERT_EQ(relay.output_nodes.size(), 1u);
        EXPECT_THAT(relay.output_nodes[0]->receivers(), ElementsAre(built.id("S", "input")));
    }
    const auto& selector_out = graph.components()[3].output_nodes.at(0);
    EXPECT_THAT(selector_out->receivers(), ElementsAre(built.id("out", "")));
    // Senders are registered by instance and pipe as receivers are, so key_of can turn the sender
    // id back into the name it was made from.
    EXPECT_EQ(built.back_bus->node_id_provider().key_of(selector_out->sender_id()),
              (Instance_id_and_pipe_id{"Sel", "output"}));

    // The whole graph lies downstream of the input pipe.
    EXPECT_EQ(graph.get_paths(0, 0)[5].size(), 1u);
}

// Sends one input through the running pipeline and reads the kind from the recorded keys.
// Receivers that may work concurrently get kind 0; those that must take messages one after another
// get kind 1.
TEST_F(BuildSchedulerGraphTest, ReceiverKindFollowsTheProcessingMode) {
    Built built;
    built.build(synchronizer_pipeline().get());
    // Initialization is finished for the whole pipeline before the first component starts, and
    // sending begins after the last start, so a relay does not pass its output to a component that
    // is not ready.
    for (const auto& entry : built.graph.components()) ASSERT_TRUE(entry.component->initialize(cmp::Initialization_context()));
    for (const auto& entry : built.graph.components()) ASSERT_TRUE(entry.component->start());

    // Deliver into both relays by hand, as the engine's front node does.
    const bus::back::Message message{std::make_shared<cmp::Empty_message>(), "in"};
    // Goes through the receivers in list order, A and then B.
    for (const auto receiver : built.receivers.at("in")) built.back_bus->send_keyed(99, receiver, message);

    // Keyed by receiver, so a later delivery overwrites an earlier one. S hears from both relays
    // and still has one entry, which suffices because the kind depends on the receiver and not on
    // the sender.
    std::map<std::uint32_t, std::int32_t> kinds;
    for (const auto& keys : built.back_bus->scheduler().keys()) kinds[keys.receiver] = keys.kind;
    // at() throws for a receiver that was never delivered to, so these lookups also prove that the
    // input travelled through S and Sel to the output pipe.
    EXPECT_EQ(kinds.at(built.id("A", "in")), 0) << "concurrent relay";
    EXPECT_EQ(kinds.at(built.id("B", "in")), 1) << "sequential relay";
    EXPECT_EQ(kinds.at(built.id("S", "input")), 1) << "synchronizer";
    EXPECT_EQ(kinds.at(built.id("Sel", "input")), 0) << "selector";
    EXPECT_EQ(kinds.at(built.id("out", "")), 1) << "output pipe: a stream, in order";
    for (const auto& entry : built.graph.components()) entry.component->stop();
}

// Shows where a repeated connection counts and where it does not. The two connections from "in" to
// A give two entries in the receiver list but a single input node, and the graph's peer set
// reduces them to one.
TEST_F(BuildSchedulerGraphTest, SharesNodesAndKeepsRepeatedConnections) {
    Built built;
    Pipeline_builder builder;
    // With the connections below, A's output has two targets, "copy" has two sources (A and the
    // input pipe directly), and "idle" has none.
    builder.input(100, "in").input(102, "idle").component(1, "A").output(101, "out").output(103, "copy");
    builder.connect(100, 1).connect(100, 1).connect(1, 101, "out", "").connect(1, 103, "out", "").connect(100, 103, "", "");
    built.build(builder.get());

    EXPECT_FALSE(built.receivers.contains("idle")) << "an input pipe without connections has no entry";
    EXPECT_THAT(built.receivers.at("in"), ElementsAre(built.id("A", "in"), built.id("A", "in"), built.id("copy", "")));
    const auto& a = built.graph.components()[0];
    ASSERT_EQ(a.input_nodes.size(), 1u);
    ASSERT_EQ(a.output_nodes.size(), 1u);
    // A single output node serves both connections and keeps its receivers in the order in which
    // they were defined.
    EXPECT_THAT(a.output_nodes[0]->receivers(), ElementsAre(built.id("out", ""), built.id("copy", "")));
    EXPECT_EQ(built.graph.count_input_connections({"A", "in"}), 1u) << "peer sets hold each peer once";
}

// A definition without components is not an error: the build returns normally and leaves the graph
// empty, both when the settings hold nothing and when there are none.
TEST_F(BuildSchedulerGraphTest, BuildsNothingWithoutComponents) {
    Built empty_settings;
    empty_settings.build(Pipeline_builder().get());
    EXPECT_TRUE(empty_settings.graph.empty());

    Built no_settings;
    auto pipeline = Pipeline_builder().get();
    // Unsets the whole settings message, unlike the case above, where it is there but holds no
    // components.
    pipeline.clear_recordingsettings();
    no_settings.build(pipeline);
    EXPECT_TRUE(no_settings.graph.empty());
}

// Each row breaks one thing; the build must fail with the stated
// exception, and log the component error only where a component is made.
TEST_F(BuildSchedulerGraphTest, FailsOnEveryBrokenDefinition) {
    using Edit = std::function<void(Pipeline_builder&)>;
    // The edit is applied to a valid pipeline of input pipe 100 "in", component 1 "A" and output
    // pipe 101 "out", without connections. The ids and names in the rows refer to these three.
    struct Case {
        const char* name;
        Edit edit;
        std::function<void(const std::exception&)> check;
        const char* logged_component;  // null: no component error logged
    };
    // Makes a check from an exception value that is used just for its type. The inner lambda names
    // tag inside decltype alone, so it needs no capture. Because of the dynamic_cast, an exception
    // derived from that type passes too.
    const auto is = [](auto tag) {
        return [](const std::exception& e) { EXPECT_NE(dynamic_cast<const decltype(tag)*>(&e), nullptr) << e.what(); };
    };
    const auto out_of_range = is(std::out_of_range(""));
    // Input pipes are added first, then components, then output pipes, and a clash is met by
    // whichever comes second. A component with Id 100 therefore fails while it is being made and
    // is logged, whereas an output pipe with Id 1 fails later, with no component error. Ids and
    // names must be unique across pipes and components together.
    const Case cases[] = {
        {"not a pipeline of the second generation", [](Pipeline_builder& b) { b.mutable_pipeline().set_version(2); },
         is(msg::controlmessages::v1::Invalid_pipeline()), nullptr},
        {"component Id taken by an input pipe", [](Pipeline_builder& b) { b.component(100, "C"); },
         is(First_already_present()), "C"},
        {"output pipe Id taken by a component", [](Pipeline_builder& b) { b.output(1, "late"); },
         is(First_already_present()), nullptr},
        {"component Name taken by an input pipe", [](Pipeline_builder& b) { b.component(7, "in"); },
         is(Second_already_present()), "in"},
        {"two pipes named alike", [](Pipeline_builder& b) { b.output(7, "in"); }, is(Second_already_present()),
         nullptr},
        {"a value the component refuses", [](Pipeline_builder& b) { b.component(7, "C", "tavin::sch::test::Relay", {{"fail_start", "maybe"}}); },
         [](const std::exception&) {}, "C"},
        {"a type no factory makes", [](Pipeline_builder& b) { b.component(7, "C", "tavin::sch::test::Unknown"); },
         is(Unknown_component_type("")), "C"},
        {"FromId not defined", [](Pipeline_builder& b) { b.connect(55, 1); }, out_of_range, nullptr},
        {"ToId not defined", [](Pipeline_builder& b) { b.connect(1, 55); }, out_of_range, nullptr},
        {"toPipeId not an input of the component", [](Pipeline_builder& b) { b.connect(100, 1, "", "nope"); },
         out_of_range, nullptr},
        {"toPipeId set on an output pipe", [](Pipeline_builder& b) { b.connect(1, 101, "out", "in"); }, out_of_range,
         nullptr},
        {"connection into an input pipe", [](Pipeline_builder& b) { b.connect(1, 100, "out", ""); }, out_of_range,
         nullptr},
        {"fromPipeId not an output of the component", [](Pipeline_builder& b) { b.connect(1, 101, "nope", ""); },
         out_of_range, nullptr},
        {"input and output pipe of one id both connected",
         [](Pipeline_builder& b) { b.component(7, "E", "tavin::sch::test::Echo").connect(100, 7, "", "io").connect(7, 101, "io", ""); },
         is(First_already_present()), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pipeline_builder builder;
        // Builder, graph and log capture are new for each row, so nothing left by a failed build
        // reaches the next one.
        builder.input(100, "in").component(1, "A").output(101, "out");
        c.edit(builder);
        Built built;
        tavin::test::Log_capture capture;
        try {
            built.build(builder.get());
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "built";
        } catch (const std::exception& e) {
            c.check(e);
            const auto texts = capture.texts();
            if (c.logged_component) {
                // This must be an ASSERT: with a single record, size() - 2 would wrap around and
                // index far outside the vector.
                ASSERT_GE(texts.size(), 2u);
                const auto records = capture.records();
                // Counted from the end, so that records logged earlier do not matter. The error
                // with its reason comes next to last and the debug dump of the definition last.
                EXPECT_EQ(records[records.size() - 2].severity, log::Severity::Error);
                EXPECT_EQ(records[records.size() - 2].text, std::string("Scheduler engine: Error creating component '") +
                                                                c.logged_component + "': " + e.what());
                EXPECT_EQ(records.back().severity, log::Severity::Debug);
                EXPECT_THAT(records.back().text,
                            HasSubstr("Scheduler engine: Error creating component from definition: "));
            } else {
                // Other log lines are allowed here; they just must not report a component.
                for (const auto& text : texts) EXPECT_THAT(text, ::testing::Not(HasSubstr("Error creating component")));
            }
        }
    }
}

// Passes one null pointer per call and keeps the other arguments valid. The three calls share a
// graph, so a refused call must not leave behind anything that makes the next one fail with a
// different exception.
TEST_F(BuildSchedulerGraphTest, RefusesNullBuses) {
    const auto pipeline = synchronizer_pipeline().get();
    Built built;
    Input_pipe_receivers receivers;
    EXPECT_THROW(build_scheduler_graph(pipeline, std::shared_ptr<Cache>(), built.front_bus, built.back_bus,
                                       built.graph, receivers),
                 Invalid_pointer);
    EXPECT_THROW(build_scheduler_graph(pipeline, built.cache, std::shared_ptr<bus::front::Front_bus>(),
                                       built.back_bus, built.graph, receivers),
                 Invalid_pointer);
    EXPECT_THROW(build_scheduler_graph(pipeline, built.cache, built.front_bus, std::shared_ptr<Back_bus>(),
                                       built.graph, receivers),
                 Invalid_pointer);
}

TEST_F(BuildSchedulerGraphTest, DebugDumpHidesSecretValues) {
    // The builder is a temporary that is gone at the end of this statement, so the definition is
    // copied out of it with auto instead of being bound to a reference.
    auto definition = Pipeline_builder()
                          .component(7, "C", "tavin::sch::test::Relay",
                                     {{"password", "hunter2"}, {"fail_start", "1"}, {"unknown_key", "visible?"}})
                          .get()
                          .recordingsettings()
                          .pipelinecomponents(0);
    // The component serves as a source of value types and is not given the values of the
    // definition.
    const auto component = manager->create_component(
        [](const cmp::Component_info& info) { return info.class_name() == "tavin::sch::test::Relay"; });

    // With the component the types are known: secrets are masked, other
    // values shown, values of unknown keys left out.
    const std::string known = describe_definition_for_log(definition, component.get());
    EXPECT_THAT(known, ::testing::Not(HasSubstr("hunter2")));
    EXPECT_THAT(known, HasSubstr("\"***\""));
    // The quotes are part of the match: a bare 1 could also appear elsewhere in the dump, while
    // "1" in quotes is the value of fail_start.
    EXPECT_THAT(known, HasSubstr("\"1\""));
    EXPECT_THAT(known, ::testing::Not(HasSubstr("visible?")));
    EXPECT_THAT(known, HasSubstr("unknown_key"));
    EXPECT_THAT(known, ::testing::ContainsRegex("\n"));

    // Without it no value is shown at all.
    const std::string unknown = describe_definition_for_log(definition, nullptr);
    // Without types a secret cannot be told from a harmless value, so even fail_start loses its
    // value; the keys stay readable.
    EXPECT_THAT(unknown, ::testing::Not(HasSubstr("hunter2")));
    EXPECT_THAT(unknown, ::testing::Not(HasSubstr("\"1\"")));
    EXPECT_THAT(unknown, HasSubstr("password"));

    // A component that cannot be made logs the dump with the types of a
    // fresh component of its class.
    Pipeline_builder builder;
    // fail_start refuses "maybe", so the build fails while making C, with the password already in
    // the definition to be dumped.
    builder.input(100, "in").component(7, "C", "tavin::sch::test::Relay",
                                       {{"password", "hunter2"}, {"fail_start", "maybe"}});
    tavin::test::Log_capture capture;
    Built built;
    EXPECT_ANY_THROW(built.build(builder.get()));
    const auto records = capture.records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().severity, log::Severity::Debug);
    EXPECT_THAT(records.back().text, HasSubstr("\"***\""));
    EXPECT_THAT(records.back().text, HasSubstr("\"maybe\""));
    // Goes through the whole log and not just the dump, since the error record carries the
    // exception text and could leak the value as well.
    for (const auto& text : capture.texts()) EXPECT_THAT(text, ::testing::Not(HasSubstr("hunter2")));
}

} // namespace
} // namespace tavin::sch::eng::detail
