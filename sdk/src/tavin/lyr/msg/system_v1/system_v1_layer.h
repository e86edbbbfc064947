#pragma once
// tavin::lyr::msg::system_v1::System_v1_layer: the client layer for a
// first-generation system. Towards the rest of the process it is a pipe
// container ("System_v1_layer") with "control_pipe_v1" (out: answers,
// events, connection states) and "control_request_v1_pipe" (in: requests),
// joined to the translation layer of the presentation side. It has no
// server role.
//
// On its own system bus it holds the network client ("NETWORK_CLIENT"),
// the ping client, the events client and the capabilities client
// ("LIST_COMPONENTS", first asking 55, 57, 76 and 54); no statistics
// client. Its own node "System_V1" passes answers of its seven types up
// "control_pipe_v1" while the layer runs; requests written into
// "control_request_v1_pipe" go to the network client.
//
// Life: constructed, `set_up` once (returns the runnables to run), `set_url`,
// run; re-targeted by stop, `reset`, `set_url`, run. Destruction stops.
//
// Thread-safe, except that the set-up runs once, before the layer runs.
// Layer events are emitted in the thread of `run`, `stop` or `reset`.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/layer_state.h"
#include "tavin/lyr/msg/sys/pimpl/ping_client_node.h"
#include "tavin/lyr/msg/sys/request_timeouts.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/lyr/pipe_container.h"

namespace tavin::run {
class Runnable;
}
namespace tavin::util {
class Period_timer;
}
namespace tavin::lyr::msg::system_v2 {
struct Client_node_set;
}

namespace tavin::lyr::msg::system_v1 {

// The four client nodes of the layer (the statistics slot stays unused).
using V1_node_set = system_v2::Client_node_set;

class System_v1_layer : public sys::Node<System_v1_layer, sys::System_bus> {
public:
    using Runnables = std::vector<std::shared_ptr<run::Runnable>>;
    using Layer_event_signal = sys::Layer_state::Layer_event_signal;

    // Makes the bus, the pipes and the layer node; connects the upstream
    // printer when "v1-show-upstream" was given.
    System_v1_layer();
    // Stops, then releases the nodes, the pipes and the bus.
    ~System_v1_layer();

    // "System_V1".
    static const std::string& layer_node_id();

    // Makes the client nodes in at most three attempts and returns the
    // runnables to run (the events client's SUB server). Exceptions of a
    // node (a registration already present) reach the caller.
    Runnables set_up();
    // Points the network and events clients at the system at that URL;
    // they take it at the next Start or Resume.
    void set_url(const std::string& url);
    std::string url() const;
    // Emits Reset on the layer events.
    void reset();
    // The layer's runnable (non-blocking): running, then Start.
    void run();
    // Not running, then Stop.
    void stop();
    bool running() const noexcept { return state_.running(); }

    Pipe_container& get_pipe_container() noexcept { return container_; }
    const std::shared_ptr<contracts::Control_message_pipe>& control_pipe_v1() const noexcept { return output_pipe_; }
    const std::shared_ptr<contracts::Control_message_pipe>& control_request_v1_pipe() const noexcept {
        return request_pipe_;
    }
    Layer_event_signal& layer_events() noexcept { return state_.layer_events(); }
    const V1_node_set& nodes() const noexcept { return *nodes_; }

    // Timeouts by request type and ping intervals of the nodes a later
    // `set_up` makes.
    void set_request_timeouts(sys::Request_timeouts timeouts) { timeouts_ = std::move(timeouts); }
    void set_ping_timing(sys::pimpl::Ping_timing timing) { ping_timing_ = timing; }

    // A request of the application: to the network client while running.
    void on_request(const Control_message_safe& message);
    // The layer node's handler: answers of its types go up "control_pipe_v1".
    void on_answer(const sys::Message_ptr& message);
    void receive(const sys::Message_ptr& message) { on_answer(message); }

private:
    std::shared_ptr<util::Period_timer> period_timer_;
    mutable std::mutex url_mutex_;  // guards url_
    std::string url_;
    sys::Request_timeouts timeouts_ = sys::Request_timeouts::defaults();
    sys::pimpl::Ping_timing ping_timing_;
    sys::Layer_state state_;
    std::shared_ptr<contracts::Control_message_pipe> output_pipe_;
    std::shared_ptr<contracts::Control_message_pipe> request_pipe_;
    Pipe_container container_{"System_v1_layer"};
    std::unique_ptr<V1_node_set> nodes_;
    Scoped_connection printer_connection_;
};

} // namespace tavin::lyr::msg::system_v1
