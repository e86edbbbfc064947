#pragma once
// tavin::lyr::msg::system_v2::Client_node_set: what a client layer holds:
// the capabilities client ("LIST_COMPONENTS"), the connection statistics
// client, the network client ("NETWORK_CLIENT"), the ping client and the
// events client, one slot each in that order, and the wiring between them
// and the layer (layer events, "control_pipe", the period timer).
//
// One attempt (`create_client_nodes`) walks the slots in order and makes
// each whose prerequisites are filled: the capabilities and statistics
// clients need the network client (the statistics client the events client
// too), which come later, so a complete set-up takes two attempts. The
// statistics client is always made, but with "v2-request-statistics" off
// it stays unregistered and unwired ("Connection statistics client not
// requested" at Debug). The only runnable is the events client's SUB
// server.
//
// Not thread-safe: made and filled on the set-up thread, before any of its
// runnables runs. The wiring goes first, then the nodes in reverse order.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/msg/sys/pimpl/capabilities_client_node.h"
#include "tavin/lyr/msg/sys/pimpl/events_client.h"
#include "tavin/lyr/msg/sys/pimpl/layer_event.h"
#include "tavin/lyr/msg/sys/pimpl/network_client_node.h"
#include "tavin/lyr/msg/sys/pimpl/ping_client_node.h"
#include "tavin/lyr/msg/sys/request_timeouts.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/lyr/msg/system_v2/pimpl/statistics_client_node.h"

namespace tavin::run {
class Runnable;
}

namespace tavin::lyr::msg::system_v2 {

enum class Client_slot : int { Capabilities = 0, Statistics, Network_client, Ping, Events_client };
inline constexpr int client_slot_count = 5;

// What the layer gives the node set.
struct Client_inputs {
    std::shared_ptr<sys::System_bus> bus;
    std::string prefix;
    std::string target_url;
    Signal<void(sys::pimpl::Layer_event)>* layer_events = nullptr;
    std::shared_ptr<contracts::Control_message_pipe> control_pipe;
    std::shared_ptr<util::Period_timer> period_timer;
    sys::Request_timeouts timeouts = sys::Request_timeouts::defaults();
    sys::pimpl::Ping_timing ping_timing;
    // The capabilities client's first requests and types; the V2 ones when
    // null (a first-generation layer gives its own).
    const sys::pimpl::Capabilities_client_node::Type_queue* initial_requests = nullptr;
    const sys::pimpl::Capabilities_client_node::Types* capability_types = nullptr;
};

// The requests a V2 client layer sends first, in order: 55, 57, 76, 83,
// 85, 54. Made once.
const sys::pimpl::Capabilities_client_node::Type_queue& initial_request_types();
// The types the V2 capabilities client registers, in order.
const sys::pimpl::Capabilities_client_node::Types& capabilities_types();

struct Client_node_set {
    // Without statistics the statistics slot is never made and counts as
    // filled.
    explicit Client_node_set(bool statistics = true);
    ~Client_node_set();
    Client_node_set(const Client_node_set&) = delete;
    Client_node_set& operator=(const Client_node_set&) = delete;

    bool filled(Client_slot slot) const;
    // The slot's name in log texts ("network client").
    static const char* slot_name(Client_slot slot);
    // The names of the empty slots, in slot order.
    std::vector<std::string> empty_slots() const;
    // Points the network and events clients, where made, at the system at
    // that URL; they take it at their next Start or Resume.
    void set_url(const std::string& url);

    std::unique_ptr<sys::pimpl::Capabilities_client_node> capabilities;
    std::unique_ptr<pimpl::Statistics_client_node> statistics;
    std::unique_ptr<sys::pimpl::Network_client_node> network_client;
    std::unique_ptr<sys::pimpl::Ping_client_node> ping;
    std::unique_ptr<sys::pimpl::Events_client> events_client;
    // Layer events, "control_pipe" and node signals wired to the nodes.
    std::vector<Scoped_connection> connections;
    bool with_statistics = true;
};

// One attempt over the slots (see above); appends the runnables of what it
// makes and returns whether every slot is filled. Exceptions leave at once;
// what was made stays in its slot.
bool create_client_nodes(Client_node_set& set, const Client_inputs& inputs,
                         std::vector<std::shared_ptr<run::Runnable>>& runnables);

} // namespace tavin::lyr::msg::system_v2
