/*
 * Builds the client nodes of a layer and keeps them together with their signal connections. Each
 * builder call fills the slots that are empty and whose prerequisites exist, so the caller repeats
 * it until no slot is left. The network client is the hub: the capabilities, ping and statistics
 * clients are started with its node id and carry no address of their own. Layer events reach the
 * nodes through connections stored in the set, and the events client contributes the runnable that
 * the caller has to run.
 */
#include "tavin/lyr/msg/system_v2/client_node_set.h"

#include <array>

#include "tavin/log/entry.h"
#include "tavin/lyr/msg/system_v2/detail/option_values.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/run/runnable.h"

namespace tavin::lyr::msg::system_v2 {

namespace pbc = tavin::pb::controlmessages::v1;
using sys::pimpl::Layer_event;

const sys::pimpl::Capabilities_client_node::Type_queue& initial_request_types() {
    static const sys::pimpl::Capabilities_client_node::Type_queue types{
        pbc::LIST_PIPELINE_COMPONENTS, pbc::GET_RUNNING_STATE,  pbc::GET_PIPELINE,
        pbc::GET_DATA_CONTENT,         pbc::GET_SYSTEM_CATALOG, pbc::DISCOVER_DEVICES};
    return types;
}

const sys::pimpl::Capabilities_client_node::Types& capabilities_types() {
    static const sys::pimpl::Capabilities_client_node::Types types{
        pbc::LIST_PIPELINE_COMPONENTS, pbc::LIST_DIRECTORY_CONTENTS, pbc::LIST_GRABBER_PLUGINS,
        pbc::PING,                     pbc::DISCOVER_DEVICES,        pbc::DISCOVER_SYSTEMS,
        pbc::GET_RUNNING_STATE,        pbc::GET_PIPELINE,            pbc::GET_OUTPUT_CATALOG,
        pbc::GET_DATA_CONTENT,         pbc::GET_SYSTEM_CATALOG};
    return types;
}

Client_node_set::Client_node_set(bool statistics) : with_statistics(statistics) {}
Client_node_set::~Client_node_set() = default;

bool Client_node_set::filled(Client_slot slot) const {
    switch (slot) {
    case Client_slot::Capabilities: return capabilities != nullptr;
    // An unwanted statistics client counts as filled; otherwise a set made without statistics
    // could never be complete.
    case Client_slot::Statistics: return statistics != nullptr || !with_statistics;
    case Client_slot::Network_client: return network_client != nullptr;
    case Client_slot::Ping: return ping != nullptr;
    case Client_slot::Events_client: return events_client != nullptr;
    }
    return false;
}

const char* Client_node_set::slot_name(Client_slot slot) {
    static constexpr std::array<const char*, client_slot_count> names = {
        "capabilities client", "statistics client", "network client", "ping client", "events client"};
    // Looked up by enumerator value, so the names must stay in the order of Client_slot; at()
    // throws for a value past the end.
    return names.at(static_cast<std::size_t>(slot));
}

std::vector<std::string> Client_node_set::empty_slots() const {
    std::vector<std::string> names;
    for (int i = 0; i < client_slot_count; ++i)
        if (!filled(static_cast<Client_slot>(i))) names.emplace_back(slot_name(static_cast<Client_slot>(i)));
    return names;
}

void Client_node_set::set_url(const std::string& url) {
    // Empty slots are skipped, so an address set before the nodes exist is not remembered here.
    if (network_client) network_client->set_url(url);
    if (events_client) events_client->set_events_url(url);
}

// The order of the sections decides how many calls are needed. Starting from an empty set, the
// first call passes over the capabilities and statistics clients, makes the other three and
// returns false; the second finds the network and events clients, makes what was passed over and
// returns true.
bool create_client_nodes(Client_node_set& set, const Client_inputs& inputs,
                         std::vector<std::shared_ptr<run::Runnable>>& runnables) {
    auto& layer_events = *check_pointer(inputs.layer_events);
    const auto& control_pipe = inputs.control_pipe;
    // The handler refers to the node object itself, which stays at its heap address when its
    // unique_ptr is later moved into the set.
    auto connect_layer_events = [&](auto& node) {
        set.connections.emplace_back(
            layer_events.connect(node.gated([&node](Layer_event event) { node.on_layer_event(event); })));
    };

    // 1. Capabilities client.
    if (!set.capabilities && set.network_client) {
        // Null lists select the defaults above; System_v1_layer passes shorter ones.
        auto node = std::make_unique<sys::pimpl::Capabilities_client_node>(
            inputs.initial_requests ? *inputs.initial_requests : initial_request_types(),
            inputs.capability_types ? *inputs.capability_types : capabilities_types(), inputs.timeouts);
        node->register_on(inputs.bus);
        node->start(set.network_client->node_id(), inputs.period_timer);
        connect_layer_events(*node);
        // The receiver needs a raw pointer because the local unique_ptr is emptied by the move
        // into the set.
        auto* capabilities = node.get();
        set.connections.emplace_back(control_pipe->flow_model()->connect_receiver(
            node->gated([capabilities](const Control_message_safe& message) { capabilities->on_output(message); })));
        // Decided once, from the address at creation; set_url does not revisit it.
        node->set_polls_running_state(inputs.target_url.find("com://") != std::string::npos);
        set.capabilities = std::move(node);
    }

    // 2. Statistics client.
    if (set.with_statistics && !set.statistics && set.network_client && set.events_client) {
        auto node = std::make_unique<pimpl::Statistics_client_node>();
        node->request_option.load(inputs.prefix);
        detail::load(node->interval_option, inputs.prefix);
        // Both options are loaded before this test; when the request is off, the node is neither
        // registered nor started.
        if (node->request_option.value == po::Enable_option::On) {
            node->register_on(inputs.bus);
            node->start(set.network_client->node_id(), inputs.period_timer);
            connect_layer_events(*node);
            // This call is why the section also waits for the events client.
            set.events_client->add_forward(node->node_id());
            node->set_interval(node->interval_option.value);
        } else {
            log::Entry(log::Severity::Debug).write(Text("Connection statistics client not requested"));
        }
        // Stored even when switched off, so the slot counts as filled and further attempts do not
        // load the options or log again.
        set.statistics = std::move(node);
    }

    // 3. Network client.
    if (!set.network_client) {
        auto node = std::make_unique<sys::pimpl::Network_client_node>(inputs.timeouts);
        node->register_on(inputs.bus);
        connect_layer_events(*node);
        node->set_output(control_pipe);
        set.network_client = std::move(node);
    }

    // 4. Ping client.
    if (!set.ping && set.network_client) {
        auto node = std::make_unique<sys::pimpl::Ping_client_node>(inputs.ping_timing);
        node->register_on(inputs.bus);
        node->start(set.network_client->node_id(), inputs.period_timer);
        connect_layer_events(*node);
        // The lambda holds its own copy of the pipe pointer, so the pipe lives as long as this
        // connection's slot.
        set.connections.emplace_back(node->state_signal().connect(
            [pipe = control_pipe](const Control_message_safe& event) { pipe->flow_model()->send(event); }));
        set.ping = std::move(node);
    }

    // 5. Events client.
    if (!set.events_client) {
        auto node = std::make_unique<sys::pimpl::Events_client>();
        // The empty-slot test above also keeps a repeated call from adding a second runnable.
        runnables.push_back(node->set_up(inputs.bus, inputs.target_url, control_pipe));
        connect_layer_events(*node);
        set.events_client = std::move(node);
    }

    // Judged on the whole set, so nodes made by earlier calls count too.
    return set.empty_slots().empty();
}

} // namespace tavin::lyr::msg::system_v2
