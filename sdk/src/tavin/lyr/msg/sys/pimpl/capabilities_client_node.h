#pragma once
// tavin::lyr::msg::sys::pimpl::Capabilities_client_node: "LIST_COMPONENTS"
// on a client layer's system bus. It keeps the application's view of the
// system complete without being asked: once the first PING answer shows
// the connection up, it sends a queue of requests through the network
// client, one at a time, each when the answer to the previous one came (or
// its timeout passed, which sends it again):
//   - first the layer's initial list (V2: 55, 57, 76, 83, 85, 54);
//   - GET_OUTPUT_CATALOG when the first GET_RUNNING_STATE answer says
//     RUNNING;
//   - follow-ups of what passes up the layer's "control_pipe": a
//     NEW_PIPELINE_STATE event RUNNING (unless the last one was RUNNING
//     too) queues GET_OUTPUT_CATALOG, INITIALIZED queues GET_PIPELINE,
//     DATA_CONTENT_UPDATE queues GET_DATA_CONTENT, a LOAD_COMPONENTS answer
//     queues LIST_PIPELINE_COMPONENTS;
//   - on a serial link, with "polls running state", GET_RUNNING_STATE
//     whenever the queue runs empty.
// The answers themselves travel like every answer of the layer; this node
// only watches them. A wait ends only on the answer to the bus message it
// sent itself (an answer of the same type to someone else's request does
// not), and a follow-up whose type is not among the node's registered
// types is not queued, since its answer would never reach the node.
//
// Reset on the layer events starts over: not started, the initial list.
//
// Thread-safe: every entry takes the node mutex; requests are sent after
// it is released. The node never writes into a pipe. Answers are taken in
// the answering node's thread (immediate deliveries: a short update under
// the mutex).

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/core/control_message_safe.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/timer_connection.h"
#include "tavin/lyr/msg/sys/pimpl/layer_event.h"
#include "tavin/lyr/msg/sys/request_timeouts.h"
#include "tavin/lyr/msg/sys/system_bus.h"

namespace tavin::lyr::msg::sys::pimpl {

class Capabilities_client_node : public Node<Capabilities_client_node, System_bus> {
public:
    using Type_queue = std::deque<pb::controlmessages::v1::MessageType>;
    using Types = std::vector<pb::controlmessages::v1::MessageType>;
    enum class Request_state : std::int32_t { idle = 0, waiting = 1, not_started = 2 };

    // The initial list, the types to register (answers of other types
    // never arrive), and the resend timeouts by type.
    Capabilities_client_node(Type_queue initial_requests, Types registered_types,
                             Request_timeouts timeouts = Request_timeouts::defaults());
    ~Capabilities_client_node();

    // "LIST_COMPONENTS".
    static const std::string& node_name();
    // Registers the node under its name for the registered types.
    void register_on(std::shared_ptr<System_bus> bus);
    // Addresses the requests to the network client and ticks with the
    // timer (without one, the caller drives on_timer).
    void start(util::bus::Node_id network_client, const std::shared_ptr<util::Period_timer>& timer);
    void set_polls_running_state(bool polls);
    bool polls_running_state() const;

    void on_layer_event(Layer_event event);
    void on_timer(const boost::posix_time::ptime& now);
    void receive(const Message_ptr& message);
    // A message passing up the layer's "control_pipe".
    void on_output(const Control_message_safe& message);

    Request_state request_state() const;
    // The queued types, the awaited one first.
    Type_queue pending() const;

private:
    // Under the mutex: queue the type when it is registered.
    void request(const char* text, pb::controlmessages::v1::MessageType type);

    const Type_queue initial_requests_;
    const Types registered_types_;
    const Request_timeouts timeouts_;
    mutable std::mutex mutex_;  // guards everything below
    Request_state state_ = Request_state::not_started;
    bool initial_running_check_ = true;
    Type_queue pending_;
    boost::posix_time::ptime sent_at_;
    std::int32_t request_counter_ = 0;
    util::bus::Node_id network_client_ = 0;
    // The bus message of the awaited request: its answer ends the wait.
    Message_ptr awaited_;
    std::optional<int> last_pipeline_state_;
    bool polls_running_state_ = false;
    sys::Timer_connection timer_;
};

} // namespace tavin::lyr::msg::sys::pimpl
