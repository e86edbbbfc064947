/*
 * Registers the layer's command-line options during static initialisation and implements a control
 * layer that is set up as server or client. The constructor makes the bus, the pipes and the
 * layer's own node; a set-up then copies the stored settings into an inputs struct and has a node
 * set filled over repeated attempts. Timeouts, key generator and ping timing therefore have to be
 * set before the set-up that uses them. Answers run from the bus through `receive` to the control
 * pipe, requests from the request pipe through `receive_request` to the network client. Target
 * URL, bound address and router bus list have a mutex each.
 */
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"

#include <condition_variable>
#include <iostream>
#include <mutex>

#include "tavin/lyr/msg/sys/service_addresses.h"
#include "tavin/lyr/msg/sys/upstream_printer.h"
#include "tavin/lyr/msg/system_v2/client_node_set.h"
#include "tavin/lyr/msg/system_v2/detail/option_values.h"
#include "tavin/lyr/msg/sys/setup_attempts.h"
#include "tavin/lyr/msg/system_v2/server_node_set.h"
#include "tavin/log/entry.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/options.h"
#include "tavin/run/runnable.h"
#include "tavin/util/period_timer_singleton.h"

namespace tavin::lyr::msg::system_v2 {

namespace pbc = tavin::pb::controlmessages::v1;

namespace {

constexpr const char* show_upstream_option = "v2-show-upstream";
constexpr const char* default_target_url = "tcp://127.0.0.1:12345";

// The "System V2" and "System V2 client" groups, in registration order;
// the nodes that come later add their options in place.
bool register_options() {
    // Safe to call during static initialisation: the prefix is a function-local static, built on
    // first use, so it doesn't depend on the order in which globals are constructed.
    const std::string& prefix = System_v2_layer::option_prefix();
    auto group = po::make_options_description("System V2");
    sys::add_ser_net_url_option(group);
    group.add_options()(show_upstream_option, "Display upstream messages.");
    using Discoverable = sys::pimpl::Discoverable_system_node;
    po::add_option(group, Discoverable::make_discovery_option(), prefix);
    po::add_option(group, Discoverable::make_name_option(), prefix);
    po::add_option(group, Discoverable::make_webbuilder_endpoint_option(), prefix);
    po::add_option(group, Discoverable::make_webbuilder_option(), prefix);
    po::add_option(group, pimpl::Events_service::make_log_events_option(), prefix);
    using Start_up_options = pimpl::State_dependent_program_options_node;
    po::add_option(group, Start_up_options::make_pipeline_option(), prefix);
    po::add_option(group, Start_up_options::make_start_option(), prefix);
    detail::add_option(group, Start_up_options::make_delay_option(), prefix, detail::Duration_rule::nonnegative);
    po::add_option(group, Start_up_options::make_persistent_option(), prefix);
    detail::add_option(group, Component_manager_node::make_cmp_search_path_option(), prefix);
    po::add_option(group, Component_manager_node::make_unrestricted_load_option(), prefix);
    po::add_option(group, Scheduler_engine_node::make_synchronous_option(), prefix);
    po::add_option(group, Scheduler_engine_node::make_statistics_option(), prefix);
    detail::add_option(group, Scheduler_engine_node::make_interval_option(), prefix);
    po::add_option(group, Scheduler_engine_node::make_store_option(), prefix);
    detail::add_option(group, pimpl::Device_discovery_node::make_cache_age_option(), prefix);
    po::add_option(group, pimpl::Data_content_node::make_data_content_option(), prefix);
    po::add_option(group, pimpl::Easy_requests_node::make_ssh_server_option(), prefix);
    po::add_option(group, pimpl::Easy_requests_node::make_ssh_server_endpoint_option(), prefix);
    po::add_option(group, sys::pimpl::Serial_service::make_com_service_option(), prefix);
    po::options().add(group);
    auto client = po::make_options_description("System V2 client");
    po::add_option(client, pimpl::Statistics_client_node::make_request_option(), prefix);
    detail::add_option(client, pimpl::Statistics_client_node::make_interval_option(), prefix);
    po::options().add(client);
    return true;
}

// The initialiser exists for its side effect: it runs the registration once, before the
// constructor below looks anything up in `po::variables()`.
[[maybe_unused]] const bool options_registered = register_options();

} // namespace

const std::string& System_v2_layer::option_prefix() {
    static const std::string prefix = "v2-";
    return prefix;
}

const std::string& System_v2_layer::layer_node_id() {
    static const std::string id = "System_V2";
    return id;
}

// Shared with the REP server's hook, which may outlive the layer's set-up.
struct System_v2_layer::Bound_address {
    std::mutex mutex;  // guards url
    std::condition_variable changed;
    std::string url;
};

System_v2_layer::System_v2_layer()
    : period_timer_(util::Period_timer_singleton::instance()), control_url_(sys::default_ser_net_url()),
      bound_(std::make_shared<Bound_address>()),
      target_url_(default_target_url),
      control_pipe_(contracts::make_control_message_pipe("control_pipe", 4)),
      control_request_pipe_(contracts::make_control_message_pipe("control_request_pipe", 2)),
      server_nodes_(std::make_unique<Server_node_set>()), client_nodes_(std::make_unique<Client_node_set>()) {
    // Mode 2 makes any later `connect` on this container try both directions for the pair,
    // whatever mode the caller passes.
    container_.add_pipe(control_pipe_, 2);
    container_.add_pipe(control_request_pipe_, 2);
    control_request_pipe_->flow_model()->set_receiver(
        [this](const Control_message_safe& message) { receive_request(message); });
    // Only answers of the listed types reach `receive`. SET_PIPELINE and START_PIPELINE, for
    // example, are not among them, so a further answer type meant to go up this way has to be
    // added here.
    attach(layer_node_id(), std::make_shared<sys::System_bus>(),
           {pbc::LIST_PIPELINE_COMPONENTS, pbc::LIST_DIRECTORY_CONTENTS, pbc::LIST_GRABBER_PLUGINS, pbc::PING,
            pbc::GET_CONNECTION_STATISTICS, pbc::DISCOVER_DEVICES, pbc::GET_OUTPUT_CATALOG, pbc::GET_RUNNING_STATE,
            pbc::LOAD_COMPONENTS, pbc::GET_PIPELINE, pbc::GET_DATA_CONTENT, pbc::SET_DATA_CONTENT,
            pbc::GET_SYSTEM_CATALOG},
           util::bus::immediate_kind);
    // Both options are read here and not again, so the command line has to be parsed before a
    // layer is constructed; a value that arrives later has no effect on this one.
    if (po::variables().count(show_upstream_option) && !printer_connection_.connected())
        printer_connection_ = control_pipe_->flow_model()->connect_receiver(
            [](const Control_message_safe& message) { sys::print_upstream(std::cout, message); });
    if (const auto url = sys::read_ser_net_url(po::variables())) control_url_ = *url;
}

System_v2_layer::~System_v2_layer() {
    // Has to come first: the callback in `stop` publishes through the event service, which the
    // lines below destroy.
    stop();
    // No answer reaches the pipes while they go.
    detach();
    {
        // Drops only the layer's shares; a router bus that someone else still holds lives on until
        // that share goes too.
        std::lock_guard lock(router_buses_mutex_);
        router_buses_.clear();
    }
    client_nodes_.reset();
    server_nodes_.reset();
}

System_v2_layer::Runnables System_v2_layer::setup_server(const std::string& system_guid) {
    role_ = "server";
    system_guid_ = system_guid;
    Server_inputs inputs;
    inputs.bus = bus();
    inputs.prefix = option_prefix();
    inputs.control_url = control_url_;
    inputs.system_guid = system_guid_;
    inputs.generate_key_pair = generate_key_pair_;
    // Points into this layer's `state_`. The destructor releases the node sets in its body, before
    // any member goes, so the signal outlives the nodes wired to it.
    inputs.layer_events = &state_.layer_events();
    inputs.make_router_bus = [this] { return make_router_bus(); };
    inputs.timeouts = timeouts_;
    // Captures the shared state and not `this`, because the hook runs on the REP server's thread.
    // A repeated bind overwrites the address, so readers get the latest one. The lock ends before
    // the notification, so a woken waiter needn't block on a mutex still held here.
    inputs.on_control_bound = [bound = bound_](const std::string& url) {
        {
            std::lock_guard lock(bound->mutex);
            bound->url = url;
        }
        bound->changed.notify_all();
    };
    // The first callback makes one attempt and tells whether all slots are filled; the second
    // names those still empty. The set keeps its nodes between attempts, so a retry only has the
    // gaps to fill.
    auto result = sys::run_setup_attempts(
        role_, [&](Runnables& runnables) { return create_server_nodes(*server_nodes_, inputs, runnables); },
        [&] { return server_nodes_->empty_slots(); });
    setup_attempts_ = result.attempts;
    // The explicit move matters: a member of a local object is not moved implicitly on return, so
    // the vector would be copied.
    return std::move(result.runnables);
}

System_v2_layer::Runnables System_v2_layer::setup_client(const std::string& system_guid) {
    role_ = "client";
    system_guid_ = system_guid;
    Client_inputs inputs;
    inputs.bus = bus();
    inputs.prefix = option_prefix();
    // Takes a locked copy, so a `set_url` made before the set-up decides where the new clients
    // connect.
    inputs.target_url = target_url();
    inputs.layer_events = &state_.layer_events();
    inputs.control_pipe = control_pipe_;
    inputs.period_timer = period_timer_;
    inputs.timeouts = timeouts_;
    inputs.ping_timing = ping_timing_;
    auto result = sys::run_setup_attempts(
        role_, [&](Runnables& runnables) { return create_client_nodes(*client_nodes_, inputs, runnables); },
        [&] { return client_nodes_->empty_slots(); });
    setup_attempts_ = result.attempts;
    return std::move(result.runnables);
}

void System_v2_layer::set_url(const std::string& url) {
    {
        // The lock covers just the stored target; the nodes are told after it is released.
        std::lock_guard lock(target_mutex_);
        target_url_ = url;
    }
    client_nodes_->set_url(url);
    if (client_nodes_->capabilities)
        client_nodes_->capabilities->set_polls_running_state(url.find("com://") != std::string::npos);
}

std::string System_v2_layer::bound_control_url(std::chrono::milliseconds within) const {
    std::unique_lock lock(bound_->mutex);
    // The predicate is tested before any waiting, so the default of zero returns the present state
    // at once. It is tested again after each wake-up, so a spurious one doesn't end the wait
    // early.
    bound_->changed.wait_for(lock, within, [this] { return !bound_->url.empty(); });
    return bound_->url;
}

std::string System_v2_layer::target_url() const {
    std::lock_guard lock(target_mutex_);
    return target_url_;
}

void System_v2_layer::reset() { state_.reset(); }

void System_v2_layer::run() { state_.run(); }

void System_v2_layer::stop() {
    state_.stop([this] {
        // Nothing is published in the client role or before `setup_server`, when the event service
        // slot is empty.
        if (!server_nodes_ || !server_nodes_->event_service) return;
        try {
            server_nodes_->event_service->publish_event(pbc::events::SHUTTING_DOWN);
        } catch (const std::exception& error) {
            // A failed publication is logged and goes no further, so the stop can carry on; this
            // also matters in the destructor, where an escaping exception would end the process.
            log::Entry(log::Severity::Warning).write(format(Text::format("System_v2_layer: %s"), error.what()));
        }
    });
}

std::shared_ptr<sys::Router_bus> System_v2_layer::make_router_bus() {
    auto router_bus = std::make_shared<sys::Router_bus>();
    std::lock_guard lock(router_buses_mutex_);
    router_buses_.push_back(router_bus);
    return router_bus;
}

std::shared_ptr<cmp::Component> System_v2_layer::find_vertex(const std::string& instance_id) const {
    const auto& engine = server_nodes_->scheduler_engine;
    // Null also stands for "no engine": in the client role, or before the server set-up has made
    // one.
    return engine ? engine->find_vertex(instance_id) : nullptr;
}

std::shared_ptr<sch::Scheduler_pipe> System_v2_layer::find_pipe(const std::string& name) const {
    const auto& engine = server_nodes_->scheduler_engine;
    return engine ? engine->find_pipe(name) : nullptr;
}

void System_v2_layer::receive(const sys::Message_ptr& message) { state_.pass_answer(message, *control_pipe_); }

void System_v2_layer::receive_request(const Control_message_safe& message) {
    // Requests that arrive before `run` or after `stop` are dropped, not queued; so are empty
    // messages.
    if (!running() || !message) return;
    // A server layer has no network client: the request goes nowhere.
    const auto& network_client = client_nodes_->network_client;
    if (!network_client) return;
    // Addressed by node id, since a request and its answer share a type such as GET_PIPELINE, and
    // this layer's own node is attached for those types.
    send_to(network_client->node_id(), std::make_shared<sys::Message>(message));
}

} // namespace tavin::lyr::msg::system_v2
