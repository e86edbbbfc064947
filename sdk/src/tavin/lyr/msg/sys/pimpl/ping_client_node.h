#pragma once
// tavin::lyr::msg::sys::pimpl::Ping_client_node: the connection state of a
// client layer. On the period timer's ticks it sends PING through the
// layer's network client (Id 1, 2, ... with a timeout of its own), counts
// every answer that reaches it (PING and GET_CONNECTION_STATISTICS) as a
// sign of life and reports each state it enters as one CONNECTION_STATE
// event on its state signal, which the layer writes into "control_pipe":
//
//   DISCONNECTED --tick--> CONNECTING --answer--> CONNECTED
//   CONNECTED --tick, last ping sent more than the lost gap after the last
//   answer--> LOST --answer--> CONNECTED
//   any --Reset, Stop, Pause--> DISCONNECTED (emitted again even when it
//   was already)
//
// Pings go every `other_interval` (4 s), every `connected_interval` (10 s)
// while CONNECTED; the lost gap is 10 s. Start and Resume enable the ticks,
// Stop and Pause disable them.
//
// Thread-safe: ticks, answers and layer events take the node mutex; the
// events are emitted after it is released, in the order the states were
// entered. Answers are taken in the answering node's thread (immediate
// deliveries: the node only notes the time and the state).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/pimpl/detail/emission_queue.h"
#include "tavin/lyr/msg/sys/timer_connection.h"
#include "tavin/lyr/msg/sys/pimpl/layer_event.h"
#include "tavin/lyr/msg/sys/system_bus.h"

namespace tavin::lyr::msg::sys::pimpl {

// The intervals of the ping client, in seconds (tests shorten them).
struct Ping_timing {
    double connected_interval = 10.0;
    double other_interval = 4.0;
    double lost_gap = 10.0;
    // The answer timeout each PING carries.
    double ping_timeout = 4.0;
};

class Ping_client_node : public Node<Ping_client_node, System_bus> {
public:
    using State_signal = Signal<void(const Control_message_safe&)>;
    // ConnectionStateEventMessage's values.
    enum class State : std::int32_t { disconnected = 0, connecting = 1, connected = 2, lost = 3 };

    explicit Ping_client_node(Ping_timing timing = {});
    ~Ping_client_node();

    // Registers the node, without a name, for PING and
    // GET_CONNECTION_STATISTICS.
    void register_on(std::shared_ptr<System_bus> bus);
    // Addresses the pings to the network client and ticks with the timer
    // (without one, the caller drives on_timer).
    void start(util::bus::Node_id network_client, const std::shared_ptr<util::Period_timer>& timer);

    void on_layer_event(Layer_event event);
    void on_timer(const boost::posix_time::ptime& now);
    void receive(const Message_ptr& message);

    State state() const;
    State_signal& state_signal() noexcept { return state_signal_; }

private:
    // Under the mutex: enter the state and queue its event.
    void set_state(const char* transition, State state);
    // Under the mutex: build the next PING.
    Message_ptr make_ping();
    void flush(std::unique_lock<std::mutex>& lock);

    const Ping_timing timing_;
    State_signal state_signal_;
    mutable std::mutex mutex_;  // guards everything below
    bool enabled_ = false;
    boost::posix_time::ptime last_ping_sent_;
    boost::posix_time::ptime last_answer_;
    std::int32_t ping_counter_ = 0;
    util::bus::Node_id network_client_ = 0;
    State state_ = State::disconnected;
    detail::Emission_queue<Control_message_safe> events_;
    sys::Timer_connection timer_;
};

} // namespace tavin::lyr::msg::sys::pimpl
