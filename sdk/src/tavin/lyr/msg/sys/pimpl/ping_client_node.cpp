/*
 * Derives a connection state from the pings it sends and the answers that come back. Timer ticks
 * drive on_timer, which moves the state and builds pings; receive notes the time of an answer and
 * may enter the connected state; layer events switch the ticks on or off. These paths share one
 * mutex, queue state events while they hold it, and end in flush, which emits them. The node has
 * to be registered on the bus before start connects the timer.
 */
#include "tavin/lyr/msg/sys/pimpl/ping_client_node.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include "tavin/log/entry.h"
#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin::lyr::msg::sys::pimpl {

namespace pbc = tavin::pb::controlmessages::v1;
namespace bpt = boost::posix_time;

namespace {

// Goes through whole microseconds to keep fractions of a second: 0.25 becomes 250000. What is
// smaller than a microsecond is cut off.
bpt::time_duration seconds(double value) { return bpt::microseconds(static_cast<std::int64_t>(value * 1e6)); }

bpt::ptime utc_now() { return bpt::microsec_clock::universal_time(); }

// The cast carries the number over unchanged, so the values of State must stay equal to those of
// the protocol's ConnectionState.
Control_message_safe connection_state_event(Ping_client_node::State state) {
    auto message = std::make_shared<pbc::MessageBase>();
    auto* event = message->add_events();
    event->set_type(pbc::events::CONNECTION_STATE);
    event->mutable_connectionstateevent()->set_connectionstate(
        static_cast<pbc::events::ConnectionStateEventMessage::ConnectionState>(state));
    return std::make_shared<Control_message_holder>(std::move(message));
}

} // namespace

// Both times start equal, so the gap between ping and answer begins at zero.
Ping_client_node::Ping_client_node(Ping_timing timing)
    : timing_(timing), last_ping_sent_(utc_now()), last_answer_(last_ping_sent_) {}

Ping_client_node::~Ping_client_node() {
    // Ticks end before the node leaves the bus, because a tick sends through it.
    timer_.disconnect();
    detach();
}

void Ping_client_node::register_on(std::shared_ptr<System_bus> bus) {
    attach("", std::move(bus), {pbc::PING, pbc::GET_CONNECTION_STATISTICS}, util::bus::immediate_kind);
}

void Ping_client_node::start(util::bus::Node_id network_client, const std::shared_ptr<util::Period_timer>& timer) {
    {
        // The target is stored before the timer is connected, so the first tick already has an
        // address for its ping.
        std::lock_guard lock(mutex_);
        network_client_ = network_client;
    }
    if (timer) timer_.connect(timer, gated([this](const bpt::ptime& now) { on_timer(now); }));
}

Ping_client_node::State Ping_client_node::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void Ping_client_node::on_layer_event(Layer_event event) {
    std::unique_lock lock(mutex_);
    switch (event) {
    case Layer_event::Start:
    // Enabling queues no event and leaves the state alone; the next tick makes the move to
    // connecting.
    case Layer_event::Resume: enabled_ = true; return;
    case Layer_event::Stop:
    case Layer_event::Pause: enabled_ = false; [[fallthrough]];
    case Layer_event::Reset:
        // A zero counter makes the next enabled tick ping at once, whatever the interval, and
        // restarts the Ids at 1.
        ping_counter_ = 0;
        set_state("Layer_event::Reset => DISCONNECTED", State::disconnected);
        break;
    }
    flush(lock);
}

void Ping_client_node::on_timer(const bpt::ptime& now) {
    Message_ptr ping;
    util::bus::Node_id target = 0;
    {
        std::unique_lock lock(mutex_);
        if (!enabled_) return;
        auto interval = seconds(timing_.other_interval);
        if (state_ == State::disconnected) set_state("timer & DISCONNECTED => CONNECTING", State::connecting);
        if (state_ == State::connected) {
            interval = seconds(timing_.connected_interval);
            // Compares the last ping with the last answer, not with the present. With the
            // defaults: a ping at 0 s is answered at 0.1 s, those at 10 s and 20 s are not. Until
            // the ping at 20 s the gap is 9.9 s; the tick after it sees 19.9 s and enters lost.
            // That tick still uses the connected interval.
            if (last_ping_sent_ - last_answer_ > seconds(timing_.lost_gap))
                set_state("timer & CONNECTED => DISCONNECTED", State::lost);
        }
        if (now - last_ping_sent_ >= interval || ping_counter_ == 0) {
            ping = make_ping();
            target = network_client_;
        }
        flush(lock);
    }
    // Sent without the mutex, which receive would need if an answer came back during the send.
    if (ping) send_to(target, ping);
}

void Ping_client_node::receive(const Message_ptr& message) {
    // A request that comes back unanswered has is_response clear, so it is no sign of life.
    if (!message || !message->is_response || !message->message) return;
    if (!message->message->read()->has_response()) return;
    std::unique_lock lock(mutex_);
    last_answer_ = utc_now();
    // While disconnected, an answer only updates the time: a late one cannot undo a Reset or Stop.
    if (state_ == State::connecting || state_ == State::lost)
        set_state("receive & CONNECTING => CONNECTED", State::connected);
    flush(lock);
}

// Only queues the event; the caller must call flush before it gives up the mutex.
void Ping_client_node::set_state(const char* transition, State state) {
    log::Entry(log::Severity::Debug).write(format(Text::format("Ping_client_node: %s"), transition));
    state_ = state;
    events_.push(connection_state_event(state));
}

Message_ptr Ping_client_node::make_ping() {
    auto base = std::make_shared<pbc::MessageBase>();
    tavin::msg::controlmessages::v1::set_request(*base, ++ping_counter_, pbc::PING);
    auto message = std::make_shared<Message>(std::make_shared<Control_message_holder>(std::move(base)));
    message->timeout = timing_.ping_timeout;
    last_ping_sent_ = utc_now();
    return message;
}

void Ping_client_node::flush(std::unique_lock<std::mutex>& lock) {
    events_.flush(lock, [this](const Control_message_safe& event) { state_signal_(event); });
}

} // namespace tavin::lyr::msg::sys::pimpl
