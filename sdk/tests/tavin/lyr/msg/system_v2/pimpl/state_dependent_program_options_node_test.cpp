/*
 * Drives a State_dependent_program_options_node over an in-process bus and checks which requests
 * it sends and how it answers. Start_up sets the options, lets the node prepare itself against an
 * event service and then registers it. From there a test publishes system and pipeline state
 * events, and Engine_stand_in collects the requests the node sends in reaction, while a bus client
 * asks the node to persist a pipeline. State events count only after the system-started event.
 * Since a request can come well after the event that causes it, tests wait for a number of
 * requests, or for a quiet time when nothing more may come.
 */
#include "tavin/lyr/msg/system_v2/pimpl/state_dependent_program_options_node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/util/message_differencer.h>

#include "../bus_client_fixture.h"
#include "support/collector.h"
#include "support/command.h"
#include "support/eventually.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/nothing_within.h"
#include "support/temp_dir.h"
#include "tavin/core/system_kind.h"
#include "tavin/lyr/msg/system_v2/pimpl/events_service.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::lyr::msg::system_v2::pimpl {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using google::protobuf::util::MessageDifferencer;
using Clock = std::chrono::steady_clock;
using State = pbc::events::NewPipelineStateEventMessage;
using test::Log_capture;

// What the scheduler engine would receive: every request of the node.
struct Received {
    int id;
    int type;
    // Empty when the request carries no SetPipelineRequest extension, as is expected of a
    // START_PIPELINE request.
    std::optional<pbc::Pipeline> pipeline;
    // Taken on arrival with the steady clock, so that differences between entries measure the
    // retry spacing and the start delay whatever happens to the wall clock.
    Clock::time_point at;
};

// Attaches under the engine's service name for the two request types and records what comes
// without answering. The test plays the engine's reaction itself by publishing pipeline state
// events.
class Engine_stand_in : public sys::Node<Engine_stand_in, sys::System_bus> {
public:
    explicit Engine_stand_in(std::shared_ptr<sys::System_bus> bus) {
        attach("SCHEDULER_ENGINE_SERVICE", std::move(bus), {pbc::SET_PIPELINE, pbc::START_PIPELINE});
    }
    // Detaches before the members go, since receive() writes to the collector, which is destroyed
    // right after this body.
    ~Engine_stand_in() { detach(); }
    void receive(const sys::Message_ptr& message) {
        // Responses are dropped along with empty messages, so the size of the collector equals the
        // number of requests sent.
        if (!message || !message->message || message->is_response) return;
        const auto reader = message->message->read();
        Received received{reader->request().id(), reader->request().type(), std::nullopt, Clock::now()};
        // Asked first because GetExtension on a message without the extension gives a default
        // instance, which would look like an empty pipeline instead of none.
        if (reader->request().HasExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest))
            received.pipeline =
                reader->request().GetExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest).pipeline();
        requests.put(received);
    }
    test::Collector<Received> requests;
};

// The output pipe gives the file content that can be recognised: the persistence test looks for
// the name "out" in the decoded text and later swaps it for a very long one.
pbc::Pipeline sample_pipeline() {
    auto pipeline = cm::make_pipeline(System_kind::System_v2);
    auto& settings = cm::mutable_recording_settings(*pipeline);
    auto& pipe = *settings.add_pipelineoutputpipes();
    pipe.set_id(7);
    pipe.set_name("out");
    return *pipeline;
}

struct Options {
    // The file name in the test's directory; none: no option, "": empty.
    const char* pipeline = nullptr;
    // With it, an INITIALIZED state makes the node send START_PIPELINE after the delay; without
    // it, that state ends the node's work.
    bool start = false;
    boost::posix_time::time_duration delay = boost::posix_time::seconds(0);
    bool persistent = false;
};

// A node with the options, on a bus beside an event service and a stand-in
// of the engine.
struct Start_up {
    // Option values are written directly into the node before it prepares and registers. When the
    // constructor is done, following_events() already tells whether the node found a pipeline to
    // set.
    Start_up(const Options& options, const fs::path& dir) {
        events.register_on(bus);
        node = std::make_unique<State_dependent_program_options_node>();
        if (options.pipeline) {
            const std::string name = options.pipeline;
            // An empty name must stay an empty string: joined with the directory it would become
            // the directory's own path, and the case of an option that is set but empty could not
            // be tested.
            node->pipeline_option.value = name.empty() ? std::string() : (dir / name).string();
            node->pipeline_option.is_set = true;
        }
        node->start_option.value = options.start;
        node->delay_option.value = options.delay;
        node->persistent_option.value = options.persistent;
        node->prepare_start_up_pipeline(events);
        node->register_on(bus);
    }

    // Each call sends one message with one event. The state part is created only when a state is
    // given, so SYSTEM_STARTED goes out without it.
    void publish(int type, std::optional<State::PipelineState> state = std::nullopt) {
        auto message = std::make_shared<pbc::MessageBase>();
        auto* event = message->add_events();
        event->set_type(static_cast<pbc::events::EventType>(type));
        if (state) event->mutable_newpipelinestateevent()->set_state(*state);
        events.publish(std::make_shared<Control_message_holder>(std::move(message)));
    }
    void started() { publish(pbc::events::SYSTEM_STARTED); }
    void state(State::PipelineState state) { publish(pbc::events::NEW_PIPELINE_STATE, state); }

    std::vector<Received> wait_for_requests(std::size_t count) { return engine.requests.wait_for(count); }
    // The requests once nothing more came for the quiet time (10 s at
    // most).
    std::vector<Received> settled(std::chrono::milliseconds quiet = 400ms) {
        // Bounds the loop in case the node keeps sending. It is looked at after a round, so the
        // return can come up to one quiet time later than this.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            // Each round starts from the current count, so a request within the quiet time begins
            // a new round. With 400 ms of quiet and one request after 300 ms, the result comes at
            // about 700 ms.
            const auto count = engine.requests.items().size();
            if (test::nothing_within([&] { return engine.requests.items().size() > count; }, quiet) ||
                std::chrono::steady_clock::now() > deadline)
                return engine.requests.items();
        }
    }

    std::shared_ptr<sys::System_bus> bus = std::make_shared<sys::System_bus>();
    Events_service events;
    Engine_stand_in engine{bus};
    test::Bus_client client{bus};
    std::unique_ptr<State_dependent_program_options_node> node;
};

class StateDependentProgramOptionsNode : public ::testing::Test {
protected:
    // Returns the bare name, which Start_up joins with the directory. It has no .tvp ending while
    // the Python case has one, so the option is tried in both spellings.
    const char* write_cpp_file() {
        EXPECT_TRUE(cm::write_pipeline_file(sample_pipeline(), dir / "cpp"));
        return "cpp";
    }
    // The peer writes its own sample pipeline.
    const char* write_python_file(pbc::Pipeline& written) {
        int status = -1;
        test::run_command(test::python_command("sdk/tests/tavin/msg/controlmessages/v1/pipeline_file_peer.py") +
                              " write '" + (dir / "python.tvp").string() + "'",
                          status);
        EXPECT_EQ(status, 0);
        // The Python script chooses the content, so the expected message is obtained by reading
        // its file back here.
        const auto read = cm::read_pipeline_file(dir / "python.tvp");
        EXPECT_NE(read, nullptr);
        // EXPECT_NE carries on after a failure, so the pointer has to be checked again before it
        // is used.
        if (read) written = *read;
        return "python.tvp";
    }

    test::Temp_dir dir;
};

TEST_F(StateDependentProgramOptionsNode, SetsThePipelineOfTheFileOnceTheSystemHasStarted) {
    // Filled while the table below is built. The parts of a braced initializer are evaluated from
    // left to right, so write_python_file has stored the pipeline here before the same entry
    // copies it.
    pbc::Pipeline from_python;
    const struct {
        const char* name;
        const char* file;
        pbc::Pipeline expected;
    } cases[] = {
        {"written by C++", write_cpp_file(), sample_pipeline()},
        {"written by Python", write_python_file(from_python), from_python},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start_up start_up(Options{c.file}, dir.path());
        EXPECT_TRUE(start_up.node->following_events());
        start_up.state(State::RUNNINGSTATE_NO_PIPELINE);  // not setting yet: ignored
        EXPECT_TRUE(start_up.settled(100ms).empty());
        start_up.started();
        const auto requests = start_up.wait_for_requests(1);
        ASSERT_EQ(requests.size(), 1u);
        // The node numbers its requests from 1 whatever their type: repeated SET_PIPELINE requests
        // go up to 5, and a START_PIPELINE after one successful set has number 2.
        EXPECT_EQ(requests[0].id, 1);
        EXPECT_EQ(requests[0].type, pbc::SET_PIPELINE);
        ASSERT_TRUE(requests[0].pipeline);
        // Compares field by field, as protobuf messages have no equality operator of their own.
        EXPECT_TRUE(MessageDifferencer::Equals(*requests[0].pipeline, c.expected));

        // Running and Stopped change nothing; Initialized without the start
        // switch ends the job, and a later start is not followed.
        start_up.state(State::RUNNINGSTATE_RUNNING);
        start_up.state(State::RUNNINGSTATE_STOPPED);
        EXPECT_TRUE(start_up.node->following_events());
        start_up.state(State::RUNNINGSTATE_INITIALIZED);
        EXPECT_FALSE(start_up.node->following_events());
        start_up.started();
        EXPECT_EQ(start_up.settled().size(), 1u);
    }
}

// Plays an engine that reports NO_PIPELINE after each request, which the node takes as a failed
// attempt. It then tries again until the fifth failure, after which it no longer follows the
// events.
TEST_F(StateDependentProgramOptionsNode, GivesUpAfterFiveFailedAttemptsOneSecondApart) {
    Log_capture log;
    Start_up start_up(Options{write_cpp_file()}, dir.path());
    start_up.started();
    for (std::size_t attempt = 1; attempt <= 5; ++attempt) {
        // Waits for the total so far, not for new requests alone, so the expected size equals the
        // number of the attempt.
        const auto requests = start_up.wait_for_requests(attempt);
        ASSERT_EQ(requests.size(), attempt);
        EXPECT_EQ(requests.back().id, static_cast<int>(attempt));
        EXPECT_EQ(requests.back().type, pbc::SET_PIPELINE);
        if (attempt > 1) {
            // In attempt 3 this compares requests[2] with requests[1]. The bound is 900 ms, not
            // 1000, because the times are taken on arrival and the earlier request may have been
            // delivered late.
            EXPECT_GE(requests.back().at - requests[attempt - 2].at, 900ms);
        }
        // Published after the fifth request too, since that last failure brings the fifth log line
        // and ends the job.
        start_up.state(State::RUNNINGSTATE_NO_PIPELINE);
    }
    // The quiet time must exceed the one second between attempts; with the default of 400 ms a
    // sixth request would come after the check and go unnoticed.
    EXPECT_EQ(start_up.settled(1300ms).size(), 5u);
    EXPECT_FALSE(start_up.node->following_events());
    std::vector<std::string> errors;
    for (const auto& record : log.records())
        if (record.severity == log::Severity::Error) errors.push_back(record.text);
    EXPECT_EQ(errors, (std::vector<std::string>{"Error setting the initial pipeline on attempt 1 of 5.",
                                                "Error setting the initial pipeline on attempt 2 of 5.",
                                                "Error setting the initial pipeline on attempt 3 of 5.",
                                                "Error setting the initial pipeline on attempt 4 of 5.",
                                                "Error setting the initial pipeline on attempt 5 of 5."}));
}

TEST_F(StateDependentProgramOptionsNode, StartsThePipelineAfterTheDelay) {
    const struct {
        boost::posix_time::time_duration delay;
        // Empty when no announcement is expected: half a second passes without a log line, two
        // seconds are announced in the form hh:mm:ss.
        std::optional<std::string> waiting;
    } cases[] = {
        {boost::posix_time::millisec(500), std::nullopt},
        {boost::posix_time::seconds(2), "Waiting for 00:00:02 before starting pipeline..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay.total_milliseconds());
        Log_capture log;
        Start_up start_up(Options{write_cpp_file(), true, c.delay}, dir.path());
        start_up.started();
        ASSERT_EQ(start_up.wait_for_requests(1).size(), 1u);
        // Taken before the state is published, so the time measured includes the whole of the
        // node's own delay.
        const auto initialized = Clock::now();
        start_up.state(State::RUNNINGSTATE_INITIALIZED);
        const auto requests = start_up.wait_for_requests(2);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].id, 2);
        EXPECT_EQ(requests[1].type, pbc::START_PIPELINE);
        EXPECT_FALSE(requests[1].pipeline);
        const auto waited = requests[1].at - initialized;
        // Leaves 20 ms for clock granularity below and a second for a busy machine above. For the
        // delay of 500 ms the accepted range is 480 ms up to, but not including, 1500 ms.
        EXPECT_GE(waited, std::chrono::milliseconds(c.delay.total_milliseconds() - 20));
        EXPECT_LT(waited, std::chrono::milliseconds(c.delay.total_milliseconds() + 1000));
        std::vector<std::string> info;
        // Other Info lines do not matter here. With position 0, rfind can match only at the very
        // start, which makes it a test for the prefix.
        for (const auto& record : log.records())
            if (record.severity == log::Severity::Info && record.text.rfind("Waiting", 0) == 0)
                info.push_back(record.text);
        EXPECT_EQ(info, c.waiting ? std::vector<std::string>{*c.waiting} : std::vector<std::string>{});
        EXPECT_EQ(start_up.settled(100ms).size(), 2u);
    }
}

// Destroying the node has to end its wait. With a delay of ten minutes, a destructor that sat it
// out would exceed the two seconds allowed below.
TEST_F(StateDependentProgramOptionsNode, GoingWhileADelayedStartWaitsSendsNothing) {
    Log_capture log;
    Start_up start_up(Options{write_cpp_file(), true, boost::posix_time::minutes(10)}, dir.path());
    start_up.started();
    ASSERT_EQ(start_up.wait_for_requests(1).size(), 1u);
    start_up.state(State::RUNNINGSTATE_INITIALIZED);
    // The log line shows that the wait has begun; without it the reset below could come before
    // there is any wait to interrupt.
    ASSERT_TRUE(test::eventually([&] {
        return test::logged(log, log::Severity::Info, "Waiting for 00:10:00 before starting pipeline...");
    }));
    const auto before = Clock::now();
    start_up.node.reset();
    EXPECT_LT(Clock::now() - before, 2s);
    // The one request is the SET_PIPELINE from the beginning; no START_PIPELINE follows it.
    EXPECT_EQ(start_up.settled(100ms).size(), 1u);
}

TEST_F(StateDependentProgramOptionsNode, WithoutAPipelineFollowsNothing) {
    const struct {
        const char* name;
        const char* option;
        // The expected records above Debug. An option that is not set and an empty path are
        // accepted silently, and only a path that cannot be read brings a warning.
        std::vector<std::string> log;
    } cases[] = {
        {"no option", nullptr, {}},
        {"empty path", "", {}},
        {"missing file", "missing", {"Error parsing pipeline from file '" + (dir / "missing").string() + "'."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log_capture log;
        Start_up start_up(Options{c.option}, dir.path());
        // Checked before started(), which shows that the decision falls during start-up and not on
        // the first event.
        EXPECT_FALSE(start_up.node->following_events());
        start_up.started();
        EXPECT_TRUE(start_up.settled(200ms).empty());
        std::vector<std::string> warnings;
        for (const auto& record : log.records())
            if (record.severity != log::Severity::Debug) {
                EXPECT_EQ(record.severity, log::Severity::Warning);
                warnings.push_back(record.text);
            }
        EXPECT_EQ(warnings, c.log);
    }
}

// Binary mode keeps the bytes as they are on disk, so that two readings can be compared. A file
// that cannot be opened gives an empty string.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Control_message_safe persist_request(const pbc::Pipeline& pipeline) {
    // The 4 is the request's id, which the answer has to repeat as its responseto.
    auto request = test::Bus_client::make_request(pbc::PERSIST_PIPELINE, 4);
    *request->write()->mutable_request()->MutableExtension(pbc::PersistPipelineRequestMessage::PersistPipelineRequest)
         ->mutable_pipeline() = pipeline;
    return request;
}

// Each refusal reaches both the client and the log with the same text. Persistence switched off is
// a warning, while persistence switched on without a usable path is an error.
TEST_F(StateDependentProgramOptionsNode, PersistsThePipelineOnlyWhenAllowedAndSaysWhyNot) {
    const std::string disabled =
        "Application was started with persistent pipelines disabled - pipeline was not saved to device.";
    const std::string no_file = "Application was started without pipeline file - pipeline was not saved to device.";
    const std::string empty = "Pipeline file option empty - pipeline was not saved to device.";
    const struct {
        const char* name;
        Options options;
        log::Severity severity;
        std::string text;
    } cases[] = {
        {"persistence off", {"p", false, {}, false}, log::Severity::Warning, disabled},
        {"no option", {nullptr, false, {}, true}, log::Severity::Error, no_file},
        {"empty path", {"", false, {}, true}, log::Severity::Error, empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start_up start_up(c.options, dir.path());
        // Created after the start-up because the records are compared as a whole below: in the
        // first case the file "p" does not exist, and the warning about that would be captured as
        // well.
        Log_capture log;
        const auto answer = start_up.client.ask(start_up.node->node_id(), persist_request(sample_pipeline()));
        ASSERT_NE(answer, nullptr);
        const auto reader = answer->read();
        EXPECT_EQ(reader->response().responseto(), 4);
        EXPECT_EQ(reader->response().type(), pbc::PERSIST_PIPELINE);
        ASSERT_EQ(reader->response().errors_size(), 1);
        EXPECT_EQ(reader->response().errors(0).description(), c.text);
        EXPECT_EQ(log.records(), (std::vector<Log_capture::Record>{{c.severity, c.text}}));
        // The node adds .tvp to the option's value when it writes, so this is the file that a
        // write in the first case would have left.
        EXPECT_FALSE(fs::exists(dir / "p.tvp"));
    }
}

TEST_F(StateDependentProgramOptionsNode, PersistedFileDecodesAndAFailedWriteKeepsTheOldOne) {
    // No file "start" exists yet. That the node found nothing to load at start-up does not keep it
    // from persisting later.
    Start_up start_up(Options{"start", false, {}, true}, dir.path());
    {
        Log_capture log;
        const auto answer = start_up.client.ask(start_up.node->node_id(), persist_request(sample_pipeline()));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->read()->response().errors_size(), 0);
        EXPECT_TRUE(test::logged(log, log::Severity::Info, "Pipeline written to " + (dir / "start").string()));
    }
    // protoc reads the body after the 4-byte length.
    int status = -1;
    // Decoding with protoc and the schema checks the file's format independently of the reader and
    // writer used elsewhere in these tests.
    const std::string decoded = test::run_command(
        "tail -c +5 '" + (dir / "start.tvp").string() + "' | protoc --decode=tavin.pb.controlmessages.v1.Pipeline -I '" +
            test::source_root() + "/proto' '" + test::source_root() + "/proto/tavin/pb/controlmessages/v1/Pipeline.proto'",
        status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(decoded.find("Name: \"out\""), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("Version: 3"), std::string::npos) << decoded;

    const std::string before = read_bytes(dir / "start.tvp");
    auto larger = sample_pipeline();
    // Makes the serialized pipeline exceed the limit set below, so that writing it has to fail.
    larger.mutable_recordingsettings()->mutable_pipelineoutputpipes(0)->set_name(std::string(100000, 'x'));
    Log_capture log;
    Control_message_safe answer;
    {
        // Lasts for this block only, so the checks afterwards run without it. It stays in force
        // until ask() returns, which covers the node's handling of the request.
        test::File_size_limit limit(16);
        answer = start_up.client.ask(start_up.node->node_id(), persist_request(larger));
    }
    ASSERT_NE(answer, nullptr);
    const auto reader = answer->read();
    ASSERT_EQ(reader->response().errors_size(), 1);
    EXPECT_EQ(reader->response().errors(0).description(), "Failed to serialize pipeline to file on device.");
    EXPECT_TRUE(test::logged(log, log::Severity::Error, "Failed to serialize pipeline to file on device."));
    // The whole content has to be the same as before: writing straight over the old file would
    // have left it cut off at the limit.
    EXPECT_EQ(read_bytes(dir / "start.tvp"), before);
}

// A request type that the node does nothing with still gets a response with the request's id and
// no errors, so that the client is not left waiting. No option is needed for that.
TEST_F(StateDependentProgramOptionsNode, AnswersOtherRequestsEmpty) {
    Start_up start_up(Options{}, dir.path());
    const auto answer = start_up.client.ask(start_up.node->node_id(), test::Bus_client::make_request(pbc::PING, 3));
    ASSERT_NE(answer, nullptr);
    const auto reader = answer->read();
    EXPECT_EQ(reader->response().responseto(), 3);
    EXPECT_EQ(reader->response().errors_size(), 0);
}

} // namespace
} // namespace tavin::lyr::msg::system_v2::pimpl
