#pragma once
// tavin::lyr::msg::system_v2::System_v2_layer: the control layer of the
// second system generation. As a server it holds the service nodes that
// answer control requests from the network (the server node set), the
// event service that publishes to clients, and the request processors with
// their bridges; as a client it holds the nodes that carry the
// application's requests to a system. Towards the rest of the process it is
// a pipe container ("System_v2_layer") with "control_pipe" (out: answers
// and events) and "control_request_pipe" (in: requests), and, as a server,
// the access to the running scheduler engine's pipes and components.
//
// The layer's own node "System_V2" on its system bus passes answers of its
// thirteen answer types up "control_pipe" while the layer runs, in the
// thread of the node that answered (its deliveries are immediate: a
// network client's answer goes up without another pool hop). In the
// client role, requests written into "control_request_pipe" go to the
// network client, whose answers come back that way.
//
// Life: constructed, set up once (`setup_server` or `setup_client`, which
// return the runnables of the nodes), started (`run`: running, Start on the
// layer events), stopped (`stop`: not running, SHUTTING_DOWN published by a
// server, Stop on the layer events). Destruction stops again.
//
// Thread-safe, except that the set-up runs once, before the layer runs.
// Layer events are emitted in the thread of `run`, `stop` or `reset`.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/layer_state.h"
#include "tavin/lyr/msg/sys/pimpl/ping_client_node.h"
#include "tavin/lyr/msg/sys/request_timeouts.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/lyr/pipe_container.h"
#include "tavin/lyr/scheduler_engine_access.h"

namespace tavin::run {
class Runnable;
}
namespace tavin::util {
class Period_timer;
}

namespace tavin::lyr::msg::system_v2 {

struct Client_node_set;
struct Server_node_set;

class System_v2_layer : public Scheduler_engine_access, public sys::Node<System_v2_layer, sys::System_bus> {
public:
    using Runnables = std::vector<std::shared_ptr<run::Runnable>>;
    using Layer_event_signal = sys::Layer_state::Layer_event_signal;

    // Makes the bus, the pipes and the layer node; takes "v2-ser-net-url"
    // as the control address when it was given; connects the upstream
    // printer when "v2-show-upstream" was given.
    System_v2_layer();
    // Stops, then releases the nodes, the pipes and the bus.
    ~System_v2_layer() override;

    // "v2-": the prefix of every option of the layer and its nodes.
    static const std::string& option_prefix();
    // "System_V2".
    static const std::string& layer_node_id();

    // Server role: fills the server node set in at most three attempts and
    // returns the runnables of its nodes. Exceptions of a node reach the
    // caller. A node still missing after three attempts is logged at Error.
    Runnables setup_server(const std::string& system_guid);
    // Client role: the same for the client node set.
    Runnables setup_client(const std::string& system_guid);
    // Attempts the last set-up took.
    int setup_attempts() const noexcept { return setup_attempts_; }

    // Points a client layer at the system at that URL: the network client
    // and the events client take it at the next Start or Resume; a
    // "com://" URL makes the capabilities client poll the running state.
    // Before `setup_client` only the target is kept.
    void set_url(const std::string& url);
    // Emits Reset on the layer events.
    void reset();
    // The layer's runnable (non-blocking): running, then Start.
    void run();
    // Not running, SHUTTING_DOWN published (server), then Stop.
    void stop();
    bool running() const noexcept { return state_.running(); }

    // A new router bus, kept as long as the layer.
    std::shared_ptr<sys::Router_bus> make_router_bus();

    Pipe_container& get_pipe_container() noexcept { return container_; }
    // The two pipes the container holds.
    const std::shared_ptr<contracts::Control_message_pipe>& control_pipe() const noexcept { return control_pipe_; }
    const std::shared_ptr<contracts::Control_message_pipe>& control_request_pipe() const noexcept {
        return control_request_pipe_;
    }
    Layer_event_signal& layer_events() noexcept { return state_.layer_events(); }

    std::shared_ptr<cmp::Component> find_vertex(const std::string& instance_id) const override;
    std::shared_ptr<sch::Scheduler_pipe> find_pipe(const std::string& name) const override;

    const std::string& role() const noexcept { return role_; }
    const std::string& system_guid() const noexcept { return system_guid_; }
    void set_system_guid(const std::string& guid) { system_guid_ = guid; }
    const std::string& control_url() const noexcept { return control_url_; }
    // Server role: the control address the REP server serves, once it has
    // bound: `control_url` with the port it got, which differs when that
    // asks for any port ("tcp://127.0.0.1:0"; its events port is the next
    // one). Waits up to `within`; empty when it has not bound by then.
    std::string bound_control_url(std::chrono::milliseconds within = {}) const;
    std::string target_url() const;

    // Where a later server set-up takes GENERATE_KEYPAIR's key pairs (PEM
    // texts: public, private); the application passes its key generator.
    void set_key_pair_generator(std::function<std::pair<std::string, std::string>()> generator) {
        generate_key_pair_ = std::move(generator);
    }
    // Timeouts by request type of the processors (server) or of the network
    // and capabilities clients (client) made by a later set-up.
    void set_request_timeouts(sys::Request_timeouts timeouts) { timeouts_ = std::move(timeouts); }
    // Intervals of the ping client made by a later `setup_client`.
    void set_ping_timing(sys::pimpl::Ping_timing timing) { ping_timing_ = timing; }
    // The server node set (empty slots until `setup_server`).
    const Server_node_set& server_nodes() const noexcept { return *server_nodes_; }
    // The client node set (empty slots until `setup_client`).
    const Client_node_set& client_nodes() const noexcept { return *client_nodes_; }

    // The layer node's handler: answers of its types go up "control_pipe".
    void receive(const sys::Message_ptr& message);

private:
    void receive_request(const Control_message_safe& message);

    std::string role_;
    std::string system_guid_;
    std::function<std::pair<std::string, std::string>()> generate_key_pair_;
    std::shared_ptr<util::Period_timer> period_timer_;
    std::string control_url_;
    struct Bound_address;
    std::shared_ptr<Bound_address> bound_;
    mutable std::mutex target_mutex_;  // guards target_url_
    std::string target_url_;
    sys::Request_timeouts timeouts_ = sys::Request_timeouts::defaults();
    sys::pimpl::Ping_timing ping_timing_;
    sys::Layer_state state_;
    std::shared_ptr<contracts::Control_message_pipe> control_pipe_;
    std::shared_ptr<contracts::Control_message_pipe> control_request_pipe_;
    Pipe_container container_{"System_v2_layer"};
    std::unique_ptr<Server_node_set> server_nodes_;
    std::unique_ptr<Client_node_set> client_nodes_;
    std::mutex router_buses_mutex_;  // guards router_buses_
    std::vector<std::shared_ptr<sys::Router_bus>> router_buses_;
    Scoped_connection printer_connection_;
    int setup_attempts_ = 0;
};

} // namespace tavin::lyr::msg::system_v2
