/*
 * Joins two pipes to a system bus of its own: requests from one pipe are wrapped and sent to the
 * network client node, and answers reaching the layer's node are passed towards the other. The
 * constructor wires pipes and bus but makes no client nodes; set_up adds them through the builder
 * shared with the second generation. A call to set_url has to follow set_up, because the builder
 * gives the network client no address.
 */
#include "tavin/lyr/msg/system_v1/system_v1_layer.h"

#include <iostream>

#include "tavin/lyr/msg/sys/upstream_printer.h"
#include "tavin/lyr/msg/system_v2/client_node_set.h"
#include "tavin/lyr/msg/sys/setup_attempts.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/po/options.h"
#include "tavin/run/runnable.h"
#include "tavin/util/period_timer_singleton.h"

namespace tavin::lyr::msg::system_v1 {

namespace pbc = tavin::pb::controlmessages::v1;
using Capabilities = sys::pimpl::Capabilities_client_node;

namespace {

constexpr const char* show_upstream_option = "v1-show-upstream";
constexpr const char* default_url = "tcp://127.0.0.1:12345";

bool register_options() {
    auto group = po::make_options_description("System V1");
    group.add_options()(show_upstream_option, "Display upstream messages.");
    po::options().add(group);
    return true;
}

[[maybe_unused]] const bool options_registered = register_options();

const Capabilities::Type_queue& initial_requests() {
    static const Capabilities::Type_queue types{pbc::LIST_PIPELINE_COMPONENTS, pbc::GET_RUNNING_STATE,
                                                pbc::GET_PIPELINE, pbc::DISCOVER_DEVICES};
    return types;
}

const Capabilities::Types& capability_types() {
    static const Capabilities::Types types{pbc::LIST_PIPELINE_COMPONENTS, pbc::LIST_DIRECTORY_CONTENTS, pbc::PING,
                                           pbc::DISCOVER_DEVICES,         pbc::DISCOVER_SYSTEMS,
                                           pbc::GET_RUNNING_STATE,        pbc::GET_PIPELINE};
    return types;
}

} // namespace

const std::string& System_v1_layer::layer_node_id() {
    static const std::string id = "System_V1";
    return id;
}

System_v1_layer::System_v1_layer()
    : period_timer_(util::Period_timer_singleton::instance()), url_(default_url),
      output_pipe_(contracts::make_control_message_pipe("control_pipe_v1", 4)),
      request_pipe_(contracts::make_control_message_pipe("control_request_v1_pipe", 2)),
      nodes_(std::make_unique<V1_node_set>(false)) {
    container_.add_pipe(output_pipe_, 2);
    container_.add_pipe(request_pipe_, 2);
    request_pipe_->flow_model()->set_receiver([this](const Control_message_safe& message) { on_request(message); });
    // This list is separate from capability_types(): it has LIST_GRABBER_PLUGINS and lacks
    // DISCOVER_SYSTEMS, so a new type may have to be added to both.
    attach(layer_node_id(), std::make_shared<sys::System_bus>(),
           {pbc::LIST_PIPELINE_COMPONENTS, pbc::LIST_DIRECTORY_CONTENTS, pbc::LIST_GRABBER_PLUGINS, pbc::PING,
            pbc::DISCOVER_DEVICES, pbc::GET_RUNNING_STATE, pbc::GET_PIPELINE});
    if (po::variables().count(show_upstream_option) && !printer_connection_.connected())
        printer_connection_ = output_pipe_->flow_model()->connect_receiver(
            [](const Control_message_safe& message) { sys::print_upstream(std::cout, message); });
}

System_v1_layer::~System_v1_layer() {
    stop();
    // No answer or request reaches the layer while it goes.
    detach();
    // The receiver set in the constructor captures this, and the pipe is shared and may outlive
    // the layer, so a receiver that does nothing takes its place.
    request_pipe_->flow_model()->set_receiver([](const Control_message_safe&) {});
    // The nodes go while state_, whose layer events they are connected to, still exists.
    nodes_.reset();
}

System_v1_layer::Runnables System_v1_layer::set_up() {
    system_v2::Client_inputs inputs;
    inputs.bus = bus();
    inputs.target_url = url();
    inputs.layer_events = &state_.layer_events();
    inputs.control_pipe = output_pipe_;
    inputs.period_timer = period_timer_;
    inputs.timeouts = timeouts_;
    inputs.ping_timing = ping_timing_;
    // Both lists are passed as pointers; they are function-local statics, so they outlive the
    // nodes.
    inputs.initial_requests = &initial_requests();
    inputs.capability_types = &capability_types();
    // Normally takes two attempts: the first makes the network, ping and events clients, the
    // second the capabilities client, which needs the network client's id.
    auto result = sys::run_setup_attempts(
        "V1 client",
        [&](Runnables& runnables) { return system_v2::create_client_nodes(*nodes_, inputs, runnables); },
        [&] { return nodes_->empty_slots(); });
    // A member of a local is not moved implicitly on return, so without the move the vector would
    // be copied.
    return std::move(result.runnables);
}

void System_v1_layer::set_url(const std::string& url) {
    {
        // The lock covers just the stored string and is released before the nodes are called, so a
        // call leading back to url() would not block.
        std::lock_guard lock(url_mutex_);
        url_ = url;
    }
    nodes_->set_url(url);
}

std::string System_v1_layer::url() const {
    std::lock_guard lock(url_mutex_);
    return url_;
}

void System_v1_layer::reset() { state_.reset(); }

void System_v1_layer::run() { state_.run(); }

void System_v1_layer::stop() { state_.stop(); }

void System_v1_layer::on_request(const Control_message_safe& message) {
    // A request that arrives while the layer is stopped, or before the network client exists, is
    // dropped and not queued.
    if (!running() || !message || !nodes_->network_client) return;
    send_to(nodes_->network_client->node_id(), std::make_shared<sys::Message>(message));
}

void System_v1_layer::on_answer(const sys::Message_ptr& message) { state_.pass_answer(message, *output_pipe_); }

} // namespace tavin::lyr::msg::system_v1
