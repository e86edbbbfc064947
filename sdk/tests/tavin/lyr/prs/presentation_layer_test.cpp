#include "tavin/lyr/prs/presentation_layer.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_entries.h"
#include "loopback_engine.h"
#include "presentation_fakes.h"
#include "presentation_messages.h"
#include "support/collector.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/pipeline_definition.h"
#include "support/pool_keeper.h"
#include "support/program_options.h"
#include "support/server_layer.h"
#include "support/temp_dir.h"
#include "tavin/lyr/msg/sys/message.h"
#include "tavin/lyr/msg/system_v2/scheduler_engine_node.h"
#include "tavin/lyr/prs/command_node.h"
#include "tavin/lyr/prs/playback_clock_node.h"
#include "tavin/lyr/prs/transducer.h"
#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/po/options.h"
#include "tavin/sch/scheduler_pipe.h"

namespace tavin::lyr::prs {
namespace {

using namespace std::chrono_literals;
using test::Log_capture;
using Severity = log::Severity;
namespace pbc = pb::controlmessages::v1;
namespace pbe = pb::controlmessages::v1::events;
namespace cm = tavin::msg::controlmessages::v1;
using Pipeline_state = pbe::NewPipelineStateEventMessage;

const char* const no_engine_text = "No need to create command node, because connected to remote backend.";
const char* const no_catalog_text = "Cannot create command node, because output catalog is not available.";

// The loopback engine's output pipe, the command pipe of the layer's
// settings.
pbc::OutputCatalog command_catalog() {
    pbc::OutputCatalog catalog;
    test::add_output_pipe(catalog, "out");
    return catalog;
}

Control_message_safe wrap(pbc::MessageBase base) {
    return std::make_shared<Control_message_holder>(std::make_shared<pbc::MessageBase>(std::move(base)));
}

// A GET_OUTPUT_CATALOG answer, with the catalogue when one is given.
pbc::MessageBase catalog_answer(const std::optional<pbc::OutputCatalog>& catalog) {
    pbc::MessageBase base;
    auto* response = base.mutable_response();
    response->set_responseto(1);
    response->set_type(pbc::GET_OUTPUT_CATALOG);
    if (catalog)
        *response->MutableExtension(pbc::GetOutputCatalogResponseMessage::GetOutputCatalogResponse)->mutable_catalog() =
            *catalog;
    return base;
}

void add_state_event(pbc::MessageBase& base, Pipeline_state::PipelineState state) {
    auto* event = base.add_events();
    event->set_type(pbe::NEW_PIPELINE_STATE);
    event->mutable_newpipelinestateevent()->set_state(state);
    event->mutable_newpipelinestateevent()->set_recordingstate(Pipeline_state::RECORDINGSTATE_STOPPED);
}

pbc::MessageBase state_event(Pipeline_state::PipelineState state) {
    pbc::MessageBase base;
    add_state_event(base, state);
    return base;
}

bool has_record(const Log_capture& log, Severity severity, const std::string& text) {
    return test::logged(log, severity, text);
}

// The first State_and_time among the messages, if any.
Message_ptr find_state_and_time(const std::vector<Message_ptr>& messages) {
    const auto it = std::find_if(messages.begin(), messages.end(),
                                 [](const Message_ptr& m) { return m->type == Message_type::state_and_time; });
    return it == messages.end() ? nullptr : *it;
}

// The application's side of a layer: what leaves it on "prs_message_pipe"
// and on "control_request_pipe".
class PresentationLayerTest : public testing::Test {
protected:
    PresentationLayerTest() { make_layer(); }
    ~PresentationLayerTest() override {
        layer.reset();
        EXPECT_TRUE(test::release_and_wait(bus));
    }

    void make_layer() {
        std::ofstream(settings_dir / "presentation.json")
            << R"({"class": {"tavin::lyr::prs::Command_node": {"command-output-pipe-name": "out"}}})";
        test::parse_program_options({"--presentation-settings", (settings_dir / "presentation.json").string()});
        layer = std::make_unique<Presentation_layer>(transformers);
        po::variables().clear();
        bus = layer->bus();
        to_application = std::make_shared<test::Collector<Message_ptr>>();
        out_connection = layer->message_out_pipe()->flow_model()->connect_receiver(
            [kept = to_application](const Message_ptr& message) { kept->put(message); });
        request_connection = layer->control_request_pipe()->flow_model()->connect_receiver(
            [this](const Control_message_safe& message) { requests.put(message); });
    }

    void from_system(pbc::MessageBase base) { layer->control_pipe()->flow_model()->forward(wrap(std::move(base))); }
    void from_application(Message_ptr message) { layer->message_in_pipe()->flow_model()->forward(message); }

    // The messages of the application once one of that type came (or after
    // the deadline).
    std::vector<Message_ptr> wait_for_type(Message_type type, std::size_t count = 1) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::vector<Message_ptr> all;
        while (std::chrono::steady_clock::now() < deadline) {
            all = to_application->wait_for(all.size() + 1, 100ms);
            if (static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [type](const Message_ptr& m) {
                    return m->type == type;
                })) >= count)
                break;
        }
        return all;
    }

    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    test::Temp_dir settings_dir;
    const std::shared_ptr<test::Fake_transformer_factory> transformers = std::make_shared<test::Fake_transformer_factory>();
    std::shared_ptr<test::Loopback_engine> engine;  // the local system's, when a test makes one
    std::unique_ptr<Presentation_layer> layer;
    std::shared_ptr<Message_bus> bus;
    std::shared_ptr<test::Collector<Message_ptr>> to_application;
    test::Collector<Control_message_safe> requests;
    Scoped_connection out_connection, request_connection;
};

TEST_F(PresentationLayerTest, ControlMessagesCountOnlyAfterStart) {
    from_system(catalog_answer(command_catalog()));
    EXPECT_EQ(layer->playback_clock(), nullptr);

    layer->start();
    const auto transducer = layer->get_transducer("QEL_Application");
    EXPECT_EQ(layer->get_transducer("QEL_Application"), transducer);
    EXPECT_NE(layer->get_transducer("other"), transducer);
    EXPECT_FALSE(transducer->is_output_catalog_available());
    Log_capture log;
    from_system(catalog_answer(command_catalog()));
    const auto clock = layer->playback_clock();
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(transducer->is_output_catalog_available());
    // A remote system: the clock but no command node.
    EXPECT_EQ(layer->command_node(), nullptr);
    EXPECT_TRUE(has_record(log, Severity::Debug, no_engine_text));

    // An answer without catalogue resets the transducers' too, and the
    // clock to live.
    from_system(catalog_answer(std::nullopt));
    EXPECT_FALSE(transducer->is_output_catalog_available());
    EXPECT_TRUE(has_record(log, Severity::Debug, "QEL_Application: Output catalog has been reset."));
    EXPECT_EQ(layer->playback_clock(), clock);
    const auto reset = find_state_and_time(wait_for_type(Message_type::state_and_time));
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(reset->stopped);
}

TEST_F(PresentationLayerTest, CommandNodeLivesFromOneCatalogueToThePipelinesStop) {
    engine = std::make_shared<test::Loopback_engine>();
    layer->set_scheduler_engine_access(engine);
    layer->start();

    from_system(catalog_answer(command_catalog()));
    const auto first = layer->command_node();
    ASSERT_NE(first, nullptr);
    // Each answer makes a new node.
    from_system(catalog_answer(command_catalog()));
    ASSERT_NE(layer->command_node(), nullptr);
    EXPECT_NE(layer->command_node(), first);

    // Only the first pipeline-state event of a message counts.
    auto running_then_stopped = state_event(Pipeline_state::RUNNINGSTATE_RUNNING);
    add_state_event(running_then_stopped, Pipeline_state::RUNNINGSTATE_STOPPED);
    from_system(running_then_stopped);
    EXPECT_NE(layer->command_node(), nullptr);

    const auto before = to_application->items().size();
    from_system(state_event(Pipeline_state::RUNNINGSTATE_STOPPED));
    EXPECT_EQ(layer->command_node(), nullptr);
    const auto all = to_application->wait_for(before + 1);
    ASSERT_GT(all.size(), before);
    const auto reset = find_state_and_time({all.begin() + static_cast<std::ptrdiff_t>(before), all.end()});
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(reset->stopped);
    EXPECT_EQ(reset->state.status, Playback_status::live);

    // Made by the catalogue, dropped by the stop in the same message.
    auto both = catalog_answer(command_catalog());
    add_state_event(both, Pipeline_state::RUNNINGSTATE_STOPPED);
    Log_capture log;
    from_system(both);
    EXPECT_EQ(layer->command_node(), nullptr);
    EXPECT_TRUE(has_record(log, Severity::Debug, "Command node: Connected to 'out'."));
    EXPECT_TRUE(has_record(log, Severity::Debug, "Command node: Disconnect from 'out'"));

    from_system(catalog_answer(std::nullopt));
    EXPECT_TRUE(has_record(log, Severity::Debug, no_catalog_text));
    EXPECT_EQ(layer->command_node(), nullptr);
}

TEST_F(PresentationLayerTest, ButtonPressesReachTheApplicationAsCommandAndState) {
    engine = std::make_shared<test::Loopback_engine>();
    layer->set_scheduler_engine_access(engine);
    layer->start();
    from_system(catalog_answer(command_catalog()));
    ASSERT_NE(layer->command_node(), nullptr);

    engine->send(test::ptz_press({"Playback mode"}));
    wait_for_type(Message_type::state_and_time);
    // The echo of the command may come after the answer to it.
    const auto all = wait_for_type(Message_type::change_state_or_time);
    std::vector<Message_ptr> states;
    bool command_seen = false;
    for (const auto& message : all) {
        if (message->type == Message_type::state_and_time && !message->stopped) states.push_back(message);
        if (message->type == Message_type::change_state_or_time)
            command_seen = message->state.status == Playback_status::playback;
    }
    EXPECT_TRUE(command_seen);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->state.status, Playback_status::playback);
    EXPECT_TRUE(states[0]->state_changed);
}

TEST_F(PresentationLayerTest, CommandsOfTheApplicationGoOnTheBusAndComeBack) {
    layer->start();
    from_system(catalog_answer(std::nullopt));  // makes the clock
    ASSERT_NE(layer->playback_clock(), nullptr);

    const auto ask = std::make_shared<Message>(Message_type::get_state_and_time);
    from_application(ask);
    wait_for_type(Message_type::state_and_time);
    const auto after = wait_for_type(Message_type::get_state_and_time);
    // The echo of the command itself, in either order with the answer.
    EXPECT_NE(std::find(after.begin(), after.end(), Message_ptr(ask)), after.end());
    const auto answer = find_state_and_time(after);
    ASSERT_NE(answer, nullptr);
    EXPECT_FALSE(answer->stopped);
}

TEST_F(PresentationLayerTest, PresentationsOfGoneSourcesGoWithinAboutASecond) {
    engine = std::make_shared<test::Loopback_engine>();
    layer->set_scheduler_engine_access(engine);
    layer->start();
    const auto transducer = layer->get_transducer("T");
    from_system(catalog_answer(command_catalog()));
    auto gone = std::make_shared<test::Query_source>("?sink=out&name=gone");
    const auto kept = std::make_shared<test::Query_source>("?sink=out&name=kept");
    ASSERT_TRUE(transducer->create_presentation(gone));
    ASSERT_TRUE(transducer->create_presentation(kept));

    Log_capture log;
    gone.reset();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::eventually([&] { return transducer->presentation_count() == 1; }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(has_record(log, Severity::Warning, "T: Unregister dangling source 'gone'."));
}

TEST_F(PresentationLayerTest, LateReceiversOfTheControlPipeGetTheHistoryUntilItIsCleared) {
    // Recorded before `start` too: the pipe passes everything on.
    from_system(catalog_answer(command_catalog()));
    from_system(state_event(Pipeline_state::RUNNINGSTATE_RUNNING));
    test::Collector<Control_message_safe> late;
    {
        const Scoped_connection connection = layer->control_pipe()->flow_model()->connect_receiver(
            [&late](const Control_message_safe& message) { late.put(message); });
        EXPECT_EQ(late.items().size(), 2u);
    }
    layer->clear_control_message_history();
    test::Collector<Control_message_safe> later;
    const Scoped_connection connection = layer->control_pipe()->flow_model()->connect_receiver(
        [&later](const Control_message_safe& message) { later.put(message); });
    EXPECT_TRUE(later.items().empty());
}

// Recording locations: directories holding recordings, each with its
// "pipeline.tvp".
class RecordingLocationTest : public PresentationLayerTest {
protected:
    RecordingLocationTest() { test::add_input_pipe(pipeline, 1, "in"); }

    void add_recording(const std::string& name, const pbc::Pipeline& definition) {
        std::filesystem::create_directories(dir / name);
        ASSERT_TRUE(cm::write_pipeline_file(definition, dir / name / "pipeline.tvp"));
    }

    // Sends Set_recording_location and returns the layer's answer.
    Message_ptr set_location(const std::string& location) {
        auto message = std::make_shared<Message>(Message_type::set_recording_location);
        message->recording_location = location;
        const auto before = to_application->items().size();
        from_application(message);
        const auto all = to_application->items();
        EXPECT_EQ(all.size(), before + 1);  // sent in the caller's thread, nothing else
        return all.size() > before ? all.back() : nullptr;
    }

    test::Temp_dir dir;
    pbc::Pipeline pipeline = test::make_v2_pipeline();
};

TEST_F(RecordingLocationTest, SetsThePipelineTheRecordingsShare) {
    for (int i = 10; i < 21; ++i) add_recording("rec" + std::to_string(i), pipeline);
    // The twelfth differs, but the scan ended after the eleventh.
    auto other = pipeline;
    test::add_output_pipe(other, 2, "out");
    add_recording("rec21", other);

    testing::internal::CaptureStdout();
    const auto answer = set_location(dir.path().string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->type, Message_type::recording_location_taken);
    EXPECT_EQ(answer->recording_location, dir.path().string());
    EXPECT_EQ(layer->recording_location(), dir.path());

    const auto sent = requests.items();
    ASSERT_EQ(sent.size(), 1u);
    const auto reader = sent[0]->read();
    EXPECT_EQ(reader->request().id(), 12345667);
    EXPECT_EQ(reader->request().type(), pbc::SET_PIPELINE);
    EXPECT_EQ(reader->request().GetExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest).pipeline()
                  .SerializeAsString(),
              pipeline.SerializeAsString());
}

TEST_F(RecordingLocationTest, DifferingRecordingsAreReportedAndPassedOver) {
    add_recording("a", pipeline);
    auto other = pipeline;
    test::add_output_pipe(other, 2, "out");
    add_recording("b", other);
    add_recording("c", pipeline);

    testing::internal::CaptureStdout();
    const auto answer = set_location(dir.path().string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error " + (dir / "b").string() + "\n");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->recording_location, dir.path().string());
    EXPECT_EQ(requests.items().size(), 1u);
}

TEST_F(RecordingLocationTest, WithoutAPipelineTheAnswerIsEmpty) {
    std::filesystem::create_directories(dir / "no pipeline");
    std::filesystem::create_directories(dir / "unreadable");
    std::ofstream(dir / "unreadable" / "pipeline.tvp") << "xx";  // too short to hold a pipeline
    std::ofstream(dir / "file") << "not a directory";
    for (const std::string& location : {dir.path().string(), (dir / "file").string(), (dir / "missing").string(),
                                        std::string()}) {
        SCOPED_TRACE(location);
        const auto answer = set_location(location);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->type, Message_type::recording_location_taken);
        EXPECT_EQ(answer->recording_location, "");
        EXPECT_EQ(layer->recording_location(), "");
    }
    EXPECT_TRUE(requests.items().empty());
}

// The layer beside the process's own system: a server layer running a
// pipeline whose "input" feeds "Presentation command", joined to the layer
// by pipe name, its engine the layer's local engine.
TEST(PresentationLayerOnALocalServer, CatalogueMakesTheNodesAndButtonsSwitchThePresentation) {
    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    test::Temp_dir dir;
    auto pipeline = test::make_v2_pipeline();
    test::add_input_pipe(pipeline, 1, "input");
    test::add_output_pipe(pipeline, 2, "Presentation command");
    test::add_connection(pipeline, 1, 2, "", "");
    ASSERT_TRUE(cm::write_pipeline_file(pipeline, dir / "start"));
    test::Server_layer server({"--v2-pipeline", (dir / "start").string(), "--v2-start-pipeline",
                               "--v2-start-pipeline-delay", "00:00:00.1"});
    const auto& system = server.layer();
    ASSERT_TRUE(test::eventually([&] { return system->find_pipe("Presentation command") != nullptr; }, 10s));
    sch::Scheduler_pipe::Source_signal producer;
    ASSERT_TRUE(system->find_pipe("input")->connect_source(producer));
    const auto press = [&producer](const std::string& button) {
        producer(cmp::msg::make_base_type_safe_message(
            std::make_shared<pb::container::v1::BaseType>(test::ptz_press({button}))));
    };

    auto layer = std::make_unique<Presentation_layer>(nullptr);
    auto bus = layer->bus();
    test::Bus_listener to_application(*bus);
    const auto joined = layer->get_pipe_container().connect(system->get_pipe_container(), {}, 2);
    EXPECT_EQ(joined, (std::set<std::string>{"control_pipe", "control_request_pipe"}));
    layer->set_scheduler_engine_access(system);

    // Nothing before `start`.
    const auto ask_catalogue = [&system] {
        auto request = std::make_shared<Control_message_holder>(std::make_shared<pbc::MessageBase>());
        cm::set_request(*request->write(), 7, pbc::GET_OUTPUT_CATALOG);
        auto message = std::make_shared<msg::sys::Message>(request);
        msg::sys::Message_type_extractor::extract(*message);
        // Answered to every node of its type: the server layer's node passes
        // it up "control_pipe".
        const auto engine_node =
            system->bus()->node_id_provider().id_of(msg::system_v2::Scheduler_engine_node::service_id());
        return system->bus()->send_to_node(engine_node, message);
    };
    // The layer handles an answer before the pipe passes it on.
    test::Collector<Control_message_safe> answers;
    const Scoped_connection answers_connection = layer->control_pipe()->flow_model()->connect_receiver(
        [&answers](const Control_message_safe& message) { answers.put(message); });
    ASSERT_TRUE(ask_catalogue());
    ASSERT_EQ(answers.wait_for(1).size(), 1u);
    EXPECT_EQ(layer->playback_clock(), nullptr);

    layer->start();
    ASSERT_TRUE(ask_catalogue());
    ASSERT_EQ(answers.wait_for(2).size(), 2u);
    EXPECT_NE(layer->command_node(), nullptr);
    EXPECT_NE(layer->playback_clock(), nullptr);

    // The types of the Playback messages that reached the application.
    const auto playback_types = [&to_application] {
        std::set<Message_type> types;
        for (const auto& m : to_application.messages())
            if (m->state.status == Playback_status::playback) types.insert(m->type);
        return types;
    };
    // Pressed until the pipeline runs: it starts a moment after it is set.
    std::set<Message_type> types;
    EXPECT_TRUE(test::eventually([&] {
        press("Playback mode");
        types = playback_types();
        return types.size() == 2;
    }, 10s));
    EXPECT_EQ(types, (std::set<Message_type>{Message_type::change_state_or_time, Message_type::state_and_time}));

    // The pipeline's stop, as the events client brings it.
    system->control_pipe()->flow_model()->send(wrap(state_event(Pipeline_state::RUNNINGSTATE_STOPPED)));
    EXPECT_EQ(layer->command_node(), nullptr);
    ASSERT_TRUE(test::eventually([&] {
        const auto all = to_application.messages();
        return std::any_of(all.begin(), all.end(), [](const Message_ptr& m) {
            return m->type == Message_type::state_and_time && m->stopped && m->state.status == Playback_status::live;
        });
    }, 10s));

    layer.reset();
    EXPECT_TRUE(test::release_and_wait(bus));
}

TEST(PresentationLayerSettings, ThePrivateKeyNeverShowsInTheLog) {
    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    test::Temp_dir dir;
    const std::string secret = "-----BEGIN PRIVATE KEY-----MIIsecret";
    std::ofstream(dir / "presentation.json")
        << R"({"class": {"tavin::lyr::prs::Data_receiver_network_writer": {"private-key": ")" << secret
        << R"(", "private-key-file": "/keys/a.pem"}}})";
    test::parse_program_options({"--presentation-settings", (dir / "presentation.json").string()});
    Log_capture log;
    {
        const Presentation_layer layer(nullptr);
        EXPECT_EQ(layer.settings().get<std::string>(Settings::path_type(
                      "class|tavin::lyr::prs::Data_receiver_network_writer|private-key", '|')),
                  secret);
    }
    po::variables().clear();
    std::string line;
    for (const auto& text : log.texts())
        if (text.starts_with("Apply presentation settings: ")) line = text;
    EXPECT_NE(line.find(R"("private-key": "***")"), std::string::npos) << line;
    EXPECT_NE(line.find("a.pem"), std::string::npos) << line;
    for (const auto& text : log.texts()) EXPECT_EQ(text.find("MIIsecret"), std::string::npos) << text;
}

} // namespace
} // namespace tavin::lyr::prs
