#include "support/server_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

#include "support/fuzz_check.h"
#include "support/quiet_log.h"
#include "support/scratch_dir.h"
#include "tavin/core/system_kind.h"
#include "tavin/lyr/msg/sys/pimpl/network_processor_node.h"
#include "tavin/lyr/msg/sys/pimpl/serial_processor_node.h"
#include "tavin/lyr/msg/system_v2/server_node_set.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/po/options.h"
#include "tavin/run/runnable.h"

namespace tavin::fuzz {

namespace {

namespace pbc = pb::controlmessages::v1;
namespace bpo = boost::program_options;

pbc::MessageBase make_request(pbc::MessageType type, int id) {
    pbc::MessageBase message;
    message.mutable_request()->set_id(id);
    message.mutable_request()->set_type(type);
    return message;
}

// One gate between an input and an output scheduler pipe.
pbc::Pipeline gate_pipeline() {
    pbc::Pipeline pipeline = *msg::controlmessages::v1::make_pipeline(System_kind::System_v2);
    auto& settings = msg::controlmessages::v1::mutable_recording_settings(pipeline);
    auto& in = *settings.add_pipelineinputpipes();
    in.set_id(1);
    in.set_name("in");
    auto& gate = *settings.add_pipelinecomponents();
    gate.set_id(2);
    gate.set_name("gate");
    gate.set_componenttype("tavin::cmp::msg::Gate_component");
    auto& out = *settings.add_pipelineoutputpipes();
    out.set_id(3);
    out.set_name("out");
    const auto connect = [&](int from, int to, const char* from_pipe, const char* to_pipe) {
        auto& connection = *settings.add_pipelinecomponentconnections();
        connection.set_fromid(from);
        connection.set_toid(to);
        connection.set_order(0);
        connection.set_threadmode(pbc::PipelineComponentConnection::UNKNOWN);
        if (*from_pipe) connection.set_frompipeid(from_pipe);
        if (*to_pipe) connection.set_topipeid(to_pipe);
    };
    connect(1, 2, "", "data");
    connect(2, 3, "output", "");
    return pipeline;
}

Control_message_safe hold(pbc::MessageBase message) {
    return std::make_shared<Control_message_holder>(std::make_shared<pbc::MessageBase>(std::move(message)));
}

} // namespace

Server_fixture& Server_fixture::instance() {
    static Server_fixture* fixture = new Server_fixture();  // never destroyed, see the header
    return *fixture;
}

Server_fixture::Server_fixture() : scratch_(std::make_unique<Scratch_dir>()) {
    quiet_log();
    // Files the layer writes (settings, data contents, user data) land in
    // the scratch directory, and so do relative paths of requests.
    ::setenv("APPDATA", scratch_->path().c_str(), 1);
    TAVIN_FUZZ_CHECK(::chdir(scratch_->path().c_str()) == 0, "working directory");

    // The requests of the targets come through the processor, not over the
    // network: the REP and event sockets are IPC sockets in the scratch
    // directory ("fuzz:1" and "fuzz:2"), so no port is taken.
    const std::vector<std::string> arguments{"--v2-ser-net-url", "ipc://fuzz:1", "--v2-discovery", "off"};
    po::variables().clear();
    bpo::store(bpo::command_line_parser(arguments).options(po::options()).run(), po::variables());
    bpo::notify(po::variables());
    layer_ = std::make_shared<lyr::msg::system_v2::System_v2_layer>();
    for (const auto& runnable : layer_->setup_server("fuzz-guid")) {
        if (runnable->type() != run::Runnable::blocking) {
            runnable->run();
            continue;
        }
        blocking_.push_back(runnable);
        std::thread([this, runnable] {
            runnable->run();
            std::lock_guard lock(ended_mutex_);
            ++ended_;
            ended_changed_.notify_all();
        }).detach();
    }
    layer_->run();
    // Registered after the statics made so far, so it runs before they go.
    std::atexit([] { instance().stop(); });
    po::variables().clear();

    // Which types some node answers: a bare request of each, once. The two
    // the layer must answer get as long as a loaded machine may take; the
    // others a short look (a slow one is then only not waited for).
    const auto* types = pbc::MessageType_descriptor();
    for (int i = 0; i < types->value_count(); ++i) {
        const int type = types->value(i)->number();
        const bool must_answer = type == pbc::PING || type == pbc::SET_PIPELINE;
        const auto answer = network_processor()->request_and_wait(
            hold(make_request(static_cast<pbc::MessageType>(type), next_id_++)), must_answer ? 30.0 : 0.2);
        if (answer->read()->has_response()) answered_types_.insert(type);
    }
    TAVIN_FUZZ_CHECK(answered(pbc::PING) && answered(pbc::SET_PIPELINE), "the layer answers");

    auto set = make_request(pbc::SET_PIPELINE, next_id_++);
    *set.mutable_request()->MutableExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest)->mutable_pipeline() =
        gate_pipeline();
    const auto answer = process(set, 30.0);
    const auto reader = answer->read();
    TAVIN_FUZZ_CHECK(reader->has_response() && reader->response().errors_size() == 0, "the gate pipeline is set");
}

void Server_fixture::stop() {
    layer_->stop();
    for (const auto& runnable : blocking_) runnable->stop();
    std::unique_lock lock(ended_mutex_);
    // A runnable that does not end in time is left running, as before.
    ended_changed_.wait_for(lock, std::chrono::seconds(5), [this] { return ended_ == blocking_.size(); });
}

const std::shared_ptr<lyr::msg::sys::pimpl::Network_processor_node>& Server_fixture::network_processor() const {
    return layer_->server_nodes().network_processor;
}

const std::shared_ptr<lyr::msg::sys::pimpl::Serial_processor_node>& Server_fixture::serial_processor() const {
    return layer_->server_nodes().serial_processor;
}

bool Server_fixture::harmless(const pbc::MessageBase& message) {
    if (!message.has_request() || !message.request().HasExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest))
        return true;
    const auto& pipeline =
        message.request().GetExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest).pipeline();
    for (const auto& component : pipeline.recordingsettings().pipelinecomponents())
        if (component.componenttype().find("Disk_cleaner") != std::string::npos) return false;
    return true;
}

Control_message_safe Server_fixture::process(const pbc::MessageBase& message, double answer_seconds) {
    const bool waits = message.has_request() && answered(message.request().type());
    return network_processor()->request_and_wait(hold(message), waits ? answer_seconds : 0.0);
}

void Server_fixture::check_whole(const Control_message_safe& answer) {
    TAVIN_FUZZ_CHECK(answer != nullptr, "an answer");
    const auto reader = answer->read();
    TAVIN_FUZZ_CHECK(reader->IsInitialized(), "the answer has every required field");
    std::string bytes;
    TAVIN_FUZZ_CHECK(reader->SerializeToString(&bytes), "the answer serialises");
    pbc::MessageBase parsed;
    TAVIN_FUZZ_CHECK(parsed.ParseFromString(bytes), "the answer parses back");
}

void Server_fixture::check_answers_ping() {
    const int id = next_id_++;
    const auto answer = process(make_request(pbc::PING, id));
    const auto reader = answer->read();
    TAVIN_FUZZ_CHECK(reader->has_response() && reader->response().type() == pbc::PING &&
                         reader->request().id() == id,
                     "the layer still answers PING");
}

} // namespace tavin::fuzz
