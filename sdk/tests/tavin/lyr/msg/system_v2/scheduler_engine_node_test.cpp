/*
 * Exercises Scheduler_engine_node through bus requests: setting, starting and stopping pipelines,
 * recording, statistics, property changes and remote procedure calls. By default the fixture gives
 * the node a builder that makes a Fake_engine over real components, where certain component names
 * provoke failures; a few tests use real engines to check building, plug-ins and output delivery.
 * A client sends the requests and receives the answers, while the node's event signal fills a
 * collector that new_states() hands out in portions. Several tests set layer stops against
 * requests, because the node may have to release its engine while a call still uses it.
 */
#include "tavin/lyr/msg/system_v2/scheduler_engine_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <filesystem>
#include <stdexcept>

#include "bus_client_fixture.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "tavin/cmp/component_keyword.h"
#include "tavin/cmp/initialization_context.h"
#include "tavin/cmp/other_component.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_access.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/lyr/msg/sys/message.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/pb/controlmessages/v1/RPC.pb.h"
#include "tavin/sch/eng/detail/bus_scheduler_data.h"
#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/pipe_info.h"
#include "tavin/sch/scheduler_engine.h"
#include "tavin/sch/scheduler_output.h"
#include "tavin/sch/scheduler_pipe.h"
#include "tavin/util/rec/recording_manager.h"
#include "tavin/util/rec/recording_manager_singleton.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;
using Pipeline_state = pbc::events::NewPipelineStateEventMessage;
using Running = pbc::GetRunningStateResponseMessage;

// A component with a "gain" property; with the rpc keyword it answers
// remote procedure calls with one response carrying its instance id.
class Test_component : public cmp::Other_component {
public:
    explicit Test_component(bool rpc) : rpc_(rpc) {
        add_property("gain", cmp::make_string_property(Text("Gain"), Text("Gain."), "1"));
    }
    const cmp::Component_info& get_component_info() const override { return rpc_ ? info(true) : info(false); }
    // The reply is written into the message that carried the request, and the node sends it back
    // from there. The text in the errors field is just a mark of who answered. The instance named
    // "rpcthrows" throws before it touches the message.
    void do_process_rpc(const sys::Message& message) override {
        if (get_common_values().instance_id == "rpcthrows") throw std::runtime_error("The call broke.");
        auto writer = message.message->write();
        auto& response = cm::mutable_response_for_request(*writer);
        response.MutableExtension(pbc::RPCResponseMessage::RPCResponse)->add_response()->add_errors("answered by " +
                                                                                                    get_common_values().instance_id);
    }

private:
    // Both variants are static because get_component_info() returns a reference that has to
    // outlive the call. They differ in type name and in the rpc keyword, and it is by the keyword
    // that the node lists a component as able to take calls.
    static const cmp::Component_info& info(bool rpc) {
        static const cmp::Component_info with(
            "tavin::test::Rpc_component", {}, {}, cmp::Processing_mode::Concurrent, Text("Rpc"), Text("Rpc."),
            {cmp::get_rpc_keyword()}, "");
        static const cmp::Component_info without("tavin::test::Plain_component", {}, {},
                                                 cmp::Processing_mode::Concurrent, Text("Plain"), Text("Plain."), {},
                                                 "");
        return rpc ? with : without;
    }
    bool rpc_;
};

// An engine over real components: starts and stops them.
class Fake_engine : public sch::Scheduler_engine {
public:
    explicit Fake_engine(bool start_succeeds) : start_succeeds_(start_succeeds) {}
    // The id is given before initialize() and serves as the key in data_ as well, so a lookup by
    // the component's name in the pipeline finds this object.
    void add(const std::string& instance_id, bool rpc) {
        auto component = std::make_shared<Test_component>(rpc);
        cmp::set_instance_id(component->get_property_access(), instance_id);
        cmp::Initialization_context context;
        component->initialize(context);
        data_.add_component(instance_id, component);
    }
    // Returns 0 for a failed start and 1 for a successful one. The hook runs first, before any
    // component has started, and a start that is to fail leaves the components untouched.
    std::int32_t start() override {
        if (on_start) on_start();
        if (!start_succeeds_) return 0;
        for (const auto& entry : data_.components()) entry.component->start();
        return 1;
    }
    std::int32_t stop() override {
        ++stops;
        for (const auto& entry : data_.components()) entry.component->stop();
        return 0;
    }
    std::int32_t pause() override { return 0; }
    const sch::Scheduler_data& data() const override { return data_; }
    // Adds exactly one row, so the number of rows in an answer tells whether an engine was asked.
    // A component named "nostatistics" makes it throw, which lets a test see how the node deals
    // with a failure inside the engine.
    bool connection_statistics(pbc::GetConnectionStatisticsResponseMessage& response) const override {
        if (data_.find_component("nostatistics")) throw std::runtime_error("No statistics today.");
        auto* row = response.add_connectionstatistics();
        row->set_sourcecomponentname("a");
        row->set_sinkcomponentname("b");
        row->set_sourcecomponentid(1);
        row->set_sinkcomponentid(2);
        row->set_packetspersecond(20.0f);
        row->set_bytespersecond(2000);
        return true;
    }
    std::shared_ptr<cmp::Component> component(std::size_t index) const { return data_.components().at(index).component; }

    int stops = 0;
    // Runs inside start, as component code would.
    std::function<void()> on_start;

private:
    bool start_succeeds_;
    sch::eng::detail::Bus_scheduler_data<int, int> data_;
};

// A pipeline of version 3 whose components are named; "fail" as a name
// makes the builder throw, "nostart" gives an engine that cannot start.
pbc::Pipeline make_pipeline(const std::vector<std::string>& names) {
    auto pipeline = cm::make_pipeline(System_kind::System_v2);
    auto& settings = cm::mutable_recording_settings(*pipeline);
    int id = 1;
    for (const auto& name : names) {
        auto* component = settings.add_pipelinecomponents();
        // Only the name "plain" gives the type without remote procedure calls. The fixture's
        // builder reads the type back to choose the variant of Test_component.
        component->set_componenttype(name == "plain" ? "tavin::test::Plain_component" : "tavin::test::Rpc_component");
        component->set_id(id++);
        component->set_name(name);
        // The stored "1" is what the property test compares with after it has set the live
        // component to "7".
        auto* property = component->add_properties();
        property->set_key("gain");
        property->add_values()->set_stringvalue("1");
    }
    return *pipeline;
}

// Engines: the fake ones below, or with `real_engines` those of the
// scheduler engine builder.
struct Fixture {
    // With real engines nothing is connected to the event signal and last_engine stays null, so
    // new_states() is empty then and such tests have to ask the node itself.
    explicit Fixture(bool real_engines = false) {
        if (real_engines) {
            node = std::make_unique<Scheduler_engine_node>();
            node->register_on(bus);
            return;
        }
        node = std::make_unique<Scheduler_engine_node>(
            [this](const pbc::Pipeline& pipeline, bool, bool, boost::posix_time::time_duration, std::uint64_t capacity)
                -> std::shared_ptr<sch::Scheduler_engine> {
                EXPECT_EQ(capacity, 10u);
                const auto& components = pipeline.recordingsettings().pipelinecomponents();
                // Tests provoke a failed build with an empty component list; this text then comes
                // back as the error in the response to SET_PIPELINE.
                if (components.empty()) throw std::runtime_error("No components.");
                bool starts = true;
                // A single component named "nostart" is enough. The build still succeeds, and only
                // the later start() returns 0.
                for (const auto& c : components) starts = starts && c.name() != "nostart";
                auto engine = std::make_shared<Fake_engine>(starts);
                for (const auto& c : components)
                    engine->add(c.name(), c.componenttype() == "tavin::test::Rpc_component");
                // A second owner beside the node, through which tests look into the engine even
                // after the node has released it.
                last_engine = engine;
                return engine;
            });
        node->register_on(bus);
        node->event_signal().connect([this](const Control_message_safe& event) { events.put(event); });
    }

    Control_message_safe ask(pbc::MessageType type) { return client.ask(node->node_id(), test::Bus_client::make_request(type)); }

    Control_message_safe set_pipeline(const pbc::Pipeline& pipeline) {
        auto request = test::Bus_client::make_request(pbc::SET_PIPELINE);
        *request->write()->mutable_request()->MutableExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest)
             ->mutable_pipeline() = pipeline;
        return client.ask(node->node_id(), request);
    }

    // The (state, recording state) pairs of the events since the last call.
    std::vector<std::pair<int, int>> new_states() {
        std::vector<std::pair<int, int>> result;
        // Takes what is there without waiting, which relies on the node raising a request's events
        // before it answers. Since `seen` stays between calls, a call whose result is ignored
        // discards the events of the preparation steps: after two messages have been read, the
        // next call begins at index 2.
        const auto all = events.items();
        for (; seen < all.size(); ++seen) {
            const auto reader = all[seen]->read();
            // A message may hold several events. Those of other types are passed over here but
            // count as seen.
            for (const auto& event : reader->events()) {
                if (event.type() != pbc::events::NEW_PIPELINE_STATE) continue;
                result.emplace_back(event.newpipelinestateevent().state(), event.newpipelinestateevent().recordingstate());
            }
        }
        return result;
    }

    std::pair<int, int> running_state() {
        const auto answer = ask(pbc::GET_RUNNING_STATE);
        // Refers into the answer, which the local variable keeps alive until the two values have
        // been copied out.
        const auto& state = answer->read()->response().GetExtension(Running::GetRunningStateResponse);
        return {state.state(), state.recordingstate()};
    }

    test::Collector<Control_message_safe> events;
    std::size_t seen = 0;
    std::shared_ptr<Fake_engine> last_engine;
    std::shared_ptr<sys::System_bus> bus = std::make_shared<sys::System_bus>();
    test::Bus_client client{bus};
    // Declared last and therefore destroyed first, while the collector and last_engine, which its
    // callbacks write to, and the bus still exist.
    std::unique_ptr<Scheduler_engine_node> node;
};

using State_pairs = std::vector<std::pair<int, int>>;

// Collects the errors of the response itself. Those inside an RPCResponse are a separate field and
// do not appear here, a difference that the remote procedure call tests depend on.
std::vector<std::string> errors(const Control_message_safe& answer) {
    std::vector<std::string> texts;
    for (const auto& error : answer->read()->response().errors()) texts.push_back(error.description());
    return texts;
}

// GET_PIPELINE is answered even before a pipeline was set, with a named but empty one of version
// 3, and asking raises no events.
TEST(SchedulerEngineNode, StartsWithoutPipelineAndAnEmptySecondGenerationPipeline) {
    Fixture fixture;
    EXPECT_EQ(fixture.running_state(), std::make_pair(int(Running::RUNNINGSTATE_NO_PIPELINE), int(Running::RECORDINGSTATE_NO_PIPELINE)));
    const auto answer = fixture.ask(pbc::GET_PIPELINE);
    const auto& pipeline = answer->read()->response().GetExtension(pbc::GetPipelineResponseMessage::GetPipelineResponse).pipeline();
    EXPECT_EQ(pipeline.version(), 3);
    EXPECT_EQ(pipeline.recordingsettings().name(), "System V2 Pipeline");
    EXPECT_TRUE(fixture.new_states().empty());
}

TEST(SchedulerEngineNode, SetPipelineSucceedsOrFailsWithItsEventsAndTheFailureInTheResponse) {
    test::Log_capture capture;
    Fixture fixture;
    const auto good = fixture.set_pipeline(make_pipeline({"cam"}));
    EXPECT_TRUE(errors(good).empty());
    EXPECT_EQ(fixture.new_states(), (State_pairs{{Pipeline_state::RUNNINGSTATE_INITIALIZED, Pipeline_state::RECORDINGSTATE_STOPPED}}));
    EXPECT_EQ(fixture.running_state(), std::make_pair(int(Running::RUNNINGSTATE_INITIALIZED), int(Running::RECORDINGSTATE_STOPPED)));

    // While running: stopped first, then the new state.
    fixture.ask(pbc::START_PIPELINE);
    // Drops the event of the start, so that the comparison below shows what the second
    // SET_PIPELINE causes and nothing else.
    fixture.new_states();
    // The empty list makes the fixture's builder throw, and by then the running engine has already
    // been stopped. The former pipeline is not brought back: what GET_PIPELINE returns afterwards
    // has a version but no recording settings.
    const auto bad = fixture.set_pipeline(make_pipeline({}));
    EXPECT_EQ(errors(bad), std::vector<std::string>{"No components."});
    EXPECT_EQ(fixture.new_states(), (State_pairs{{Pipeline_state::RUNNINGSTATE_STOPPED, Pipeline_state::RECORDINGSTATE_STOPPED},
                                                 {Pipeline_state::RUNNINGSTATE_NO_PIPELINE, Pipeline_state::RECORDINGSTATE_NO_PIPELINE}}));
    const auto answer = fixture.ask(pbc::GET_PIPELINE);
    const auto& pipeline = answer->read()->response().GetExtension(pbc::GetPipelineResponseMessage::GetPipelineResponse).pipeline();
    EXPECT_EQ(pipeline.version(), 3);
    EXPECT_FALSE(pipeline.has_recordingsettings());

    // Covers the successful and the failed set together. Each line has to be present, but their
    // order is not checked.
    const auto texts = capture.texts();
    for (const char* line : {"Scheduler engine node: Set pipeline.", "Scheduler engine node: The scheduler engine has been built.",
                             "Scheduler engine node: The pipeline has been set.", "Scheduler engine node: Exception: No components.",
                             "Scheduler engine node: The scheduler engine could not be built.",
                             "Scheduler engine node: The scheduler engine is initialized."})
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;

    // Without the pipeline payload nothing changes and nothing is refused.
    const auto empty = fixture.ask(pbc::SET_PIPELINE);
    EXPECT_TRUE(empty->read()->has_response());
    EXPECT_TRUE(errors(empty).empty());
    EXPECT_TRUE(fixture.new_states().empty());
}

TEST(SchedulerEngineNode, StartAndStopFollowTheStateTable) {
    test::Log_capture capture;
    Fixture fixture;
    // Before any pipeline: answered, nothing happens.
    EXPECT_TRUE(fixture.ask(pbc::STOP_PIPELINE)->read()->has_response());
    EXPECT_TRUE(fixture.ask(pbc::START_PIPELINE)->read()->has_response());
    EXPECT_TRUE(fixture.new_states().empty());

    fixture.set_pipeline(make_pipeline({"cam"}));
    fixture.new_states();
    EXPECT_TRUE(errors(fixture.ask(pbc::START_PIPELINE)).empty());
    EXPECT_EQ(fixture.new_states(), (State_pairs{{Pipeline_state::RUNNINGSTATE_RUNNING, Pipeline_state::RECORDINGSTATE_STOPPED}}));
    // The event only says what the node believes; the component's own state shows that the engine
    // really started it.
    EXPECT_EQ(fixture.last_engine->component(0)->get_state(), cmp::Component_state::Started);
    // A second start is not refused: the response has no error and no event follows, so the log
    // line is the one trace of it.
    EXPECT_TRUE(errors(fixture.ask(pbc::START_PIPELINE)).empty());
    EXPECT_TRUE(fixture.new_states().empty());
    const auto texts = capture.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Scheduler engine node: The pipeline is already running."), texts.end());

    fixture.ask(pbc::STOP_PIPELINE);
    EXPECT_EQ(fixture.new_states(), (State_pairs{{Pipeline_state::RUNNINGSTATE_STOPPED, Pipeline_state::RECORDINGSTATE_STOPPED}}));

    // An engine that does not start: the unchanged state again, and the
    // failure in the response.
    fixture.set_pipeline(make_pipeline({"nostart"}));
    fixture.new_states();
    EXPECT_EQ(errors(fixture.ask(pbc::START_PIPELINE)), std::vector<std::string>{"The scheduler engine could not be started."});
    EXPECT_EQ(fixture.new_states(), (State_pairs{{Pipeline_state::RUNNINGSTATE_INITIALIZED, Pipeline_state::RECORDINGSTATE_STOPPED}}));
}

// The recording state comes from a manager shared by the whole process, so it would carry over
// into later tests. The STOP_PIPELINE at the end leaves it stopped.
TEST(SchedulerEngineNode, RecordingRequestsAreReportedThroughTheManagersChanges) {
    Fixture fixture;
    // Without a pipeline nothing can be recorded, yet the client still learns the unchanged state
    // through one event.
    fixture.ask(pbc::START_RECORDING);
    EXPECT_EQ(fixture.new_states(), (State_pairs{{Pipeline_state::RUNNINGSTATE_NO_PIPELINE, Pipeline_state::RECORDINGSTATE_NO_PIPELINE}}));
    fixture.ask(pbc::STOP_RECORDING);
    fixture.set_pipeline(make_pipeline({"cam"}));
    fixture.ask(pbc::START_PIPELINE);
    fixture.new_states();

    fixture.ask(pbc::START_RECORDING);
    fixture.ask(pbc::PAUSE_RECORDING);
    fixture.ask(pbc::PAUSE_RECORDING);  // no change, no event
    EXPECT_EQ(fixture.new_states(), (State_pairs{{Pipeline_state::RUNNINGSTATE_RUNNING, Pipeline_state::RECORDINGSTATE_RUNNING},
                                                 {Pipeline_state::RUNNINGSTATE_RUNNING, Pipeline_state::RECORDINGSTATE_PAUSED}}));
    // Resumes the paused recording, so that the stop below meets one that is running and has to
    // end it.
    fixture.ask(pbc::START_RECORDING);
    fixture.new_states();
    // Stopping the pipeline stops the recording first.
    fixture.ask(pbc::STOP_PIPELINE);
    EXPECT_EQ(fixture.new_states(), (State_pairs{{Pipeline_state::RUNNINGSTATE_RUNNING, Pipeline_state::RECORDINGSTATE_STOPPED},
                                                 {Pipeline_state::RUNNINGSTATE_STOPPED, Pipeline_state::RECORDINGSTATE_STOPPED}}));
}

TEST(SchedulerEngineNode, HandsOutTheProcessRecordingManagerAsItsRecordingRunnable) {
    Scheduler_engine_node node;
    const auto runnable = node.recording_runnable();
    ASSERT_NE(runnable, nullptr);
    // The singleton gives the derived type, so it is cast to the base for the comparison. Equal
    // pointers mean that the node hands out the one shared object and not a manager of its own.
    EXPECT_EQ(runnable, std::static_pointer_cast<run::Runnable>(util::rec::Recording_manager_singleton::instance()));
    EXPECT_EQ(runnable->type(), run::Runnable::blocking);
}

TEST(SchedulerEngineNode, StatisticsAndOutputCatalogWithAndWithoutEngine) {
    Fixture fixture;
    for (int with_engine = 0; with_engine < 2; ++with_engine) {
        SCOPED_TRACE(with_engine);
        if (with_engine) fixture.set_pipeline(make_pipeline({"cam"}));
        const auto statistics = fixture.ask(pbc::GET_CONNECTION_STATISTICS);
        const auto& rows = statistics->read()->response().GetExtension(
            pbc::GetConnectionStatisticsResponseMessage::GetConnectionStatisticsResponse);
        // The loop variable doubles as the expected number of rows: 0 without an engine, 1 from
        // the single row of the fake engine.
        EXPECT_EQ(rows.connectionstatistics_size(), with_engine);
        // The catalog has to be present in both rounds; having no engine gives neither an error
        // nor an absent field.
        const auto catalog = fixture.ask(pbc::GET_OUTPUT_CATALOG);
        const auto reader = catalog->read();
        ASSERT_TRUE(reader->response().HasExtension(pbc::GetOutputCatalogResponseMessage::GetOutputCatalogResponse));
        EXPECT_TRUE(reader->response().GetExtension(pbc::GetOutputCatalogResponseMessage::GetOutputCatalogResponse).has_catalog());
        EXPECT_EQ(reader->response().errors_size(), 0);
    }
}

Control_message_safe make_rpc(const std::optional<std::string>& recipient);

// A handler that throws is not reported as a success: the answer carries a
// ResponseError saying what failed, for requests and remote procedure calls.
TEST(SchedulerEngineNode, AnswersARequestWhoseHandlingThrowsWithWhatFailed) {
    test::Log_capture capture;
    Fixture fixture;
    // The two names arm the exceptions in Fake_engine::connection_statistics and
    // Test_component::do_process_rpc. The pipeline itself builds without failure.
    fixture.set_pipeline(make_pipeline({"nostatistics", "rpcthrows"}));
    // Both requests are sent while this table is initialized, so the answers and their log records
    // exist before the loop begins.
    const struct {
        Control_message_safe answer;
        std::string failure;
    } cases[] = {
        {fixture.ask(pbc::GET_CONNECTION_STATISTICS), "GET_CONNECTION_STATISTICS failed: No statistics today."},
        {fixture.client.ask(fixture.node->node_id(), make_rpc("rpcthrows")),
         "REMOTE_PROCEDURE_CALL to 'rpcthrows' failed: The call broke."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        ASSERT_TRUE(c.answer);
        EXPECT_TRUE(c.answer->read()->has_response());
        EXPECT_EQ(errors(c.answer), std::vector<std::string>{c.failure});
        EXPECT_TRUE(test::logged(capture, log::Severity::Warning, "Scheduler engine node: " + c.failure));
    }
}

// Component code run by the engine (its start here) may ask the node for
// its state and its vertices: the node holds no lock of its members then.
TEST(SchedulerEngineNode, AComponentMayAskTheNodeFromItsStart) {
    Fixture fixture;
    fixture.set_pipeline(make_pipeline({"cam"}));
    ASSERT_TRUE(fixture.last_engine);
    // Empty until the hook has run, so the comparison with Initialized also proves that it was
    // called.
    std::optional<Scheduler_engine_state> seen;
    std::shared_ptr<cmp::Component> vertex;
    fixture.last_engine->on_start = [&] {
        seen = fixture.node->state();
        vertex = fixture.node->find_vertex("cam");
    };
    const auto started = std::chrono::steady_clock::now();
    const auto answer = fixture.ask(pbc::START_PIPELINE);
    ASSERT_TRUE(answer) << "no answer: the node waits for itself";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // Still the old state, because the node moves to Running only after the engine's start() has
    // returned.
    EXPECT_EQ(seen, Scheduler_engine_state::Initialized);
    EXPECT_TRUE(vertex);
    EXPECT_EQ(fixture.node->state(), Scheduler_engine_state::Running);
}

TEST(SchedulerEngineNode, SetPipelineReportsTheBuildersReasonToTheClient) {
    Fixture fixture(true);
    test::Log_capture capture;
    auto pipeline = make_pipeline({"cam"});
    // No component is registered under this type, so the real builder refuses it. The fixture's
    // own builder would not, as it treats each type other than the Rpc one as plain.
    pipeline.mutable_recordingsettings()->mutable_pipelinecomponents(0)->set_componenttype("tavin::test::Nobody");
    const auto answer = fixture.set_pipeline(pipeline);
    ASSERT_TRUE(answer);
    EXPECT_EQ(errors(answer), std::vector<std::string>{"tavin::sch::eng: Unknown component type 'tavin::test::Nobody'."});
    EXPECT_TRUE(test::logged(capture, log::Severity::Error, "Scheduler engine: Error creating component 'cam': "
                                                       "tavin::sch::eng: Unknown component type 'tavin::test::Nobody'."));
    // A refused build leaves the node without a pipeline, just as an exception from the fake
    // builder does.
    EXPECT_EQ(fixture.node->state(), Scheduler_engine_state::No_pipeline);
}

Control_message_safe make_rpc(const std::optional<std::string>& recipient) {
    auto request = test::Bus_client::make_request(pbc::REMOTE_PROCEDURE_CALL, 4);
    auto writer = request->write();
    auto* calls = writer->mutable_request()->MutableExtension(pbc::RPCRequestMessage::RPCRequest);
    calls->add_requests()->set_method("get_capabilities");
    // Without a recipient the field stays unset. Such a call is not meant for one component: the
    // node answers it itself with the list of components that take calls.
    if (recipient) calls->set_recipient(*recipient);
    return request;
}

TEST(SchedulerEngineNode, RemoteProcedureCallsReachTheirRecipientOrAnswerTheRecipientError) {
    Fixture fixture;
    fixture.set_pipeline(make_pipeline({"cam", "plain"}));
    // Returns a copy, so the result stays valid on its own after the reader and the answer it came
    // from have gone.
    const auto rpc_of = [](const Control_message_safe& answer) {
        return answer->read()->response().GetExtension(pbc::RPCResponseMessage::RPCResponse);
    };

    const auto unknown = fixture.client.ask(fixture.node->node_id(), make_rpc("ghost"));
    ASSERT_TRUE(unknown);
    // An unknown recipient is reported inside the RPC response. The request as such was handled,
    // so errors() stays empty, unlike the case of a component that throws.
    ASSERT_EQ(rpc_of(unknown).response_size(), 1);
    EXPECT_EQ(rpc_of(unknown).response(0).errors(0),
              "The RPC recipient 'ghost' could not be located. If the RPC recipient is a component, make sure it "
              "matches the component's name in the current pipeline.");
    EXPECT_TRUE(errors(unknown).empty());

    const auto answered = fixture.client.ask(fixture.node->node_id(), make_rpc("cam"));
    ASSERT_EQ(rpc_of(answered).response_size(), 1);
    EXPECT_EQ(rpc_of(answered).response(0).errors(0), "answered by cam");

    // The component exists but does not carry the rpc keyword. A response has to come all the
    // same, or the client would wait in vain.
    const auto plain = fixture.client.ask(fixture.node->node_id(), make_rpc("plain"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->read()->has_response());
}

TEST(SchedulerEngineNode, RemoteProcedureCallWithoutRecipientIsAnsweredOnceByTheLastHandler) {
    Fixture fixture;
    fixture.set_pipeline(make_pipeline({"plain", "cam"}));
    // Setting the pipeline has already produced an answer in this collector, so the checks below
    // count from here.
    const auto answered_before = fixture.client.answers.items().size();
    // Built by hand and passed to receive() directly, since the test has to choose
    // pending_handlers itself. That number says how many handlers have yet to finish, and the one
    // that brings it to zero sends the answer.
    auto message = std::make_shared<sys::Message>(make_rpc(std::nullopt));
    message->broadcast = false;
    // Names the client as the node to which the answer goes.
    message->node_id = fixture.client.node_id();
    message->pending_handlers = 2;
    // The other handler (the extension provider) has not finished yet: no answer.
    fixture.node->receive(message);
    // Two handlers less this one leaves one. The node has written its part into the message but
    // must leave the sending to the other.
    EXPECT_EQ(message->pending_handlers.load(), 1);
    // The capabilities name the components with RPC support.
    {
        const auto reader = message->message->read();
        const auto& rpc = reader->response().GetExtension(pbc::RPCResponseMessage::RPCResponse);
        ASSERT_EQ(rpc.response_size(), 1);
        ASSERT_EQ(rpc.response(0).properties_size(), 1);
        EXPECT_EQ(rpc.response(0).properties(0).id(), "rpc-clients");
        // The pipeline also has "plain", which is left out because its component info lacks the
        // rpc keyword.
        EXPECT_EQ(rpc.response(0).properties(0).defaultvalue(), "cam");
    }
    EXPECT_EQ(fixture.client.answers.items().size(), answered_before);
    // The last handler answers.
    auto again = std::make_shared<sys::Message>(message->message);
    again->broadcast = false;
    again->node_id = fixture.client.node_id();
    // Wraps the content that already holds the first response. With a count of 1 the node is the
    // last handler this time, so the answer goes out.
    again->pending_handlers = 1;
    fixture.node->receive(again);
    EXPECT_EQ(fixture.client.answers.wait_for(answered_before + 1).size(), answered_before + 1);

    // Without any RPC component the message is still answered.
    Fixture empty;
    auto lone = std::make_shared<sys::Message>(make_rpc(std::nullopt));
    lone->broadcast = false;
    lone->node_id = empty.client.node_id();
    lone->pending_handlers = 1;
    empty.node->receive(lone);
    const auto answers = empty.client.answers.wait_for(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0]->read()->has_response());
}

TEST(SchedulerEngineNode, ChangedPropertiesReachThePipelineInForceOnlyWhenStoringIsOn) {
    for (const auto store : {po::Enable_option::On, po::Enable_option::Off}) {
        SCOPED_TRACE(store == po::Enable_option::On ? "on" : "off");
        Fixture fixture;
        fixture.node->store_option.value = store;
        fixture.set_pipeline(make_pipeline({"cam"}));
        // Changes the live component and not the stored pipeline. Whether GET_PIPELINE then shows
        // "7" or still the "1" from make_pipeline depends on the option alone.
        fixture.last_engine->component(0)->get_property_access().get_property("gain")->set_value(0, std::string("7"));
        const auto answer = fixture.ask(pbc::GET_PIPELINE);
        const auto& pipeline = answer->read()->response().GetExtension(pbc::GetPipelineResponseMessage::GetPipelineResponse).pipeline();
        const auto& property = pipeline.recordingsettings().pipelinecomponents(0).properties(0);
        EXPECT_EQ(property.values(0).stringvalue(), store == po::Enable_option::On ? "7" : "1");
    }
}

TEST(SchedulerEngineNode, LayerStopTearsDownSilentlyAndLayerStartAnnouncesTheSystem) {
    Fixture fixture;
    fixture.set_pipeline(make_pipeline({"cam"}));
    fixture.ask(pbc::START_PIPELINE);
    fixture.new_states();
    // Keeps the engine alive beyond the layer stop, so that its component can be examined after
    // the node has let go of it.
    const auto engine = fixture.last_engine;
    fixture.node->on_layer_event(sys::pimpl::Layer_event::Stop);
    // A stopped component goes back to Initialized. This shows that the engine was stopped
    // properly and not merely dropped.
    EXPECT_EQ(engine->component(0)->get_state(), cmp::Component_state::Initialized);
    EXPECT_EQ(fixture.node->state(), Scheduler_engine_state::No_pipeline);
    // STOP_PIPELINE would have raised an event for the stopped state; a stop of the layer raises
    // none.
    EXPECT_TRUE(fixture.new_states().empty());
    EXPECT_FALSE(fixture.node->find_vertex("cam"));

    // Counts whole messages, because new_states() passes over SYSTEM_STARTED events.
    const auto before = fixture.events.items().size();
    fixture.node->on_layer_event(sys::pimpl::Layer_event::Start);
    const auto all = fixture.events.items();
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back()->read()->events(0).type(), pbc::events::SYSTEM_STARTED);
}

TEST(SchedulerEngineNode, LayerStopsRacingWithRequestsLeaveAConsistentNode) {
    Fixture fixture;
    std::atomic<bool> done{false};
    // Stops the layer over and over from a second thread while the requests come in, so a stop can
    // fall between any two requests or into the handling of one.
    std::thread layer([&] {
        while (!done) fixture.node->on_layer_event(sys::pimpl::Layer_event::Stop);
    });
    for (int round = 0; round < 30; ++round) {
        // The checks ask only that an answer comes. Its content depends on who was faster:
        // START_PIPELINE, for example, may find that the pipeline has just been removed.
        ASSERT_TRUE(fixture.set_pipeline(make_pipeline({"cam"})));
        ASSERT_TRUE(fixture.ask(pbc::START_PIPELINE));
        ASSERT_TRUE(fixture.ask(pbc::GET_CONNECTION_STATISTICS));
        ASSERT_TRUE(fixture.client.ask(fixture.node->node_id(), make_rpc("cam")));
        ASSERT_TRUE(fixture.ask(pbc::STOP_PIPELINE));
    }
    done = true;
    // Has to come before the final check, which asks the node twice; a stop between the two
    // questions would make them disagree.
    layer.join();
    // Whatever interleaving happened, the node has an engine exactly when
    // its state says so.
    const auto state = fixture.node->state();
    EXPECT_EQ(state != Scheduler_engine_state::No_pipeline, fixture.node->find_vertex("cam") != nullptr);
}

TEST(SchedulerEngineNode, RunsAPluginComponentInsideTheEngineItBuilds) {
    // Held until the test ends, since the manager does not outlive its holders and the plug-in's
    // component type must be known when the engine is built.
    auto manager = cmp::Component_manager::get_instance();
    manager->load_plugins({std::filesystem::path(TAVIN_BINARY_DIR) / "test_plugins" / "nested"});
    Fixture fixture(true);
    auto& node = *fixture.node;
    auto& client = fixture.client;

    auto pipeline = cm::make_pipeline(System_kind::System_v2);
    auto& settings = cm::mutable_recording_settings(*pipeline);
    auto* in = settings.add_pipelineinputpipes();
    in->set_id(100);
    in->set_name("in");
    auto* out = settings.add_pipelineoutputpipes();
    out->set_id(101);
    out->set_name("out");
    auto* component = settings.add_pipelinecomponents();
    component->set_id(1);
    component->set_name("note");
    component->set_componenttype("tavin::test::Plugin_note_component");
    // The pipeline's own pipes are addressed by id alone, so their side gets no pipe name, while a
    // component needs the name of one of its pipes. The first call below joins pipeline input 100
    // to the pipe "input" of component 1.
    const auto connect = [&](int from, int to, const std::string& from_pipe, const std::string& to_pipe) {
        auto* connection = settings.add_pipelinecomponentconnections();
        connection->set_fromid(from);
        connection->set_toid(to);
        connection->set_order(0);
        connection->set_threadmode(pbc::PipelineComponentConnection::UNKNOWN);
        if (!from_pipe.empty()) connection->set_frompipeid(from_pipe);
        if (!to_pipe.empty()) connection->set_topipeid(to_pipe);
    };
    connect(100, 1, "", "input");
    connect(1, 101, "output", "");

    const auto set = fixture.set_pipeline(*pipeline);
    ASSERT_TRUE(set);
    ASSERT_TRUE(errors(set).empty());
    ASSERT_TRUE(errors(client.ask(node.node_id(), test::Bus_client::make_request(pbc::START_PIPELINE))).empty());
    ASSERT_EQ(node.state(), Scheduler_engine_state::Running);

    // Held by pointer: it goes right after the stop, while still connected.
    auto notes = std::make_unique<test::Collector<cmp::Message_ptr>>();
    // An output brings its messages in a map by pipe name, and "out" is the pipeline's output
    // pipe. The connection lasts as long as this object, which is until the end of the test.
    Scoped_connection receiver = node.find_pipe("out")->connect_receiver(
        [&](const std::shared_ptr<const sch::Scheduler_output>& output) { notes->put(output->get_messages().at("out")); });
    sch::Scheduler_pipe::Source_signal source;
    // Connected before the first emission, as a signal raised earlier would reach nobody.
    node.find_pipe("in")->connect_source(source);
    source(std::make_shared<cmp::Empty_message>());
    const auto received = notes->wait_for(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]->get_type_id(), "plugin_note");
    // The component's name in the pipeline serves as its instance id, and it marks where the
    // message came from.
    EXPECT_EQ(received[0]->source_instance_id(), "note");
    ASSERT_TRUE(node.find_vertex("note"));

    // A call addressed to the plug-in component reaches it and is answered.
    const auto rpc = client.ask(node.node_id(), make_rpc("note"));
    ASSERT_TRUE(rpc);
    EXPECT_TRUE(errors(rpc).empty());
    // Messages still on their way when the stop comes.
    for (int i = 0; i < 20; ++i) source(std::make_shared<cmp::Empty_message>());
    ASSERT_TRUE(client.ask(node.node_id(), test::Bus_client::make_request(pbc::STOP_PIPELINE)));
    EXPECT_EQ(node.state(), Scheduler_engine_state::Stopped);
    // The engine's stop is a barrier: once answered, no delivery runs or
    // starts, so the consumer's collector may go at once (ASan and TSan
    // check that none reaches it afterwards).
    notes.reset();
    // The pipes are still connected at this point, but the stopped engine must not pass the
    // message on: the receiver would use the collector that was just destroyed.
    source(std::make_shared<cmp::Empty_message>());
}

// Answers a remote procedure call by emitting two messages on "out".
class Talking_component : public cmp::Other_component {
public:
    // One static object serves both the registration with the manager and the component itself,
    // and it outlives the references handed out.
    static const cmp::Component_info& info() {
        static const cmp::Component_info info(
            "tavin::test::Talking_component", {}, {{"out", cmp::Pipe_info({"any"}, Text("Out"), Text("Talk."))}},
            cmp::Processing_mode::Concurrent, Text("Talker"), Text("Talks when called."), {cmp::get_rpc_keyword()}, "");
        return info;
    }
    const cmp::Component_info& get_component_info() const override { return info(); }
    // Writes no response of its own, so the answer the caller gets is up to the node. Two messages
    // are needed so that one is still to be emitted when the layer stops.
    void do_process_rpc(const sys::Message&) override {
        for (int i = 0; i < 2; ++i) emit_output("out", nullptr, std::make_shared<cmp::Empty_message>());
    }
};

TEST(SchedulerEngineNode, RemoteProcedureCallKeepsTheEngineWhileALayerStopReleasesIt) {
    // Held: the process component manager lives only while someone holds it.
    const auto manager = cmp::Component_manager::get_instance();
    manager->register_built_in_component(Talking_component::info(),
                                         [] { return std::make_shared<Talking_component>(); });
    Fixture fixture(true);
    auto& node = *fixture.node;
    // The test needs the deliveries to happen within the call itself: a receiver that is held then
    // holds the call too, and the final count can be read right after the caller's thread has been
    // joined.
    node.synchronous_option.value = true;

    // talker.out feeds two output pipes: the first delivery is held while
    // the layer stops, the second comes after it.
    auto pipeline = cm::make_pipeline(System_kind::System_v2);
    auto& settings = cm::mutable_recording_settings(*pipeline);
    auto* component = settings.add_pipelinecomponents();
    component->set_id(1);
    component->set_name("talker");
    component->set_componenttype("tavin::test::Talking_component");
    for (const int id : {101, 102}) {
        auto* out = settings.add_pipelineoutputpipes();
        out->set_id(id);
        out->set_name("out" + std::to_string(id));
        auto* connection = settings.add_pipelinecomponentconnections();
        connection->set_fromid(1);
        connection->set_toid(id);
        connection->set_order(0);
        connection->set_threadmode(pbc::PipelineComponentConnection::UNKNOWN);
        connection->set_frompipeid("out");
    }
    ASSERT_EQ(errors(fixture.set_pipeline(*pipeline)), std::vector<std::string>{});
    ASSERT_EQ(errors(fixture.ask(pbc::START_PIPELINE)), std::vector<std::string>{});

    test::Gate held;
    std::atomic<int> delivered{0};
    // Declared after the gate and the counter that the receivers refer to, so the connections end
    // before those two are destroyed.
    std::vector<Scoped_connection> receivers;
    for (const char* name : {"out101", "out102"})
        receivers.push_back(node.find_pipe(name)->connect_receiver([&](const std::shared_ptr<const sch::Scheduler_output>&) {
            // The atomic increment gives the value 1 to exactly one delivery, which waits at the
            // gate. The other three pass without stopping.
            if (++delivered == 1) held.pass();
        }));

    // Written by the caller's thread and read after join(), which orders the two accesses without
    // a lock.
    Control_message_safe answer;
    std::thread caller([&] { answer = fixture.client.ask(node.node_id(), make_rpc("talker")); });
    // Returns once the first delivery is inside the gate, so the layer stop below falls in the
    // middle of the call for certain.
    ASSERT_TRUE(held.wait_inside(1));
    node.on_layer_event(sys::pimpl::Layer_event::Stop);
    // The node already reports no pipeline while the call is still held inside the old engine. A
    // layer stop that waited for the call would never return here, since the gate opens only
    // afterwards.
    EXPECT_EQ(node.state(), Scheduler_engine_state::No_pipeline);
    held.open();
    caller.join();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(errors(answer).empty());
    // The engine outlived the stop until the call returned: both messages
    // reached both pipes.
    EXPECT_EQ(delivered.load(), 4);
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
