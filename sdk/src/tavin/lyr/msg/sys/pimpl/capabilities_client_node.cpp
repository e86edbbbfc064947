/*
 * Works through a queue of request types: a timer tick sends the front one, and its answer removes
 * it. The state goes from not started to idle on the first PING answer, then alternates between
 * idle and waiting, guarded by the node's mutex. Timer ticks are what send, while receive and
 * on_output only change the state or append follow-ups. The node must be registered on the bus
 * before anything can happen, since without deliveries it never leaves the not-started state.
 */
#include "tavin/lyr/msg/sys/pimpl/capabilities_client_node.h"

#include <algorithm>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "tavin/log/entry.h"
#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/msg/controlmessages/v1/payload.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin::lyr::msg::sys::pimpl {

namespace pbc = tavin::pb::controlmessages::v1;
namespace bpt = boost::posix_time;
namespace cm = tavin::msg::controlmessages::v1;

namespace {

// Goes through whole microseconds to keep fractions: 0.5 becomes 500000, and anything finer is cut
// off.
bpt::time_duration seconds(double value) { return bpt::microseconds(static_cast<std::int64_t>(value * 1e6)); }

} // namespace

Capabilities_client_node::Capabilities_client_node(Type_queue initial_requests, Types registered_types,
                                                   Request_timeouts timeouts)
    : initial_requests_(std::move(initial_requests)), registered_types_(std::move(registered_types)),
      timeouts_(std::move(timeouts)), pending_(initial_requests_),
      sent_at_(bpt::microsec_clock::universal_time()) {}

// Disconnects the timer first; detach then waits for ticks and deliveries still inside the gate,
// while the members they use exist.
Capabilities_client_node::~Capabilities_client_node() {
    timer_.disconnect();
    detach();
}

const std::string& Capabilities_client_node::node_name() {
    static const std::string name = "LIST_COMPONENTS";
    return name;
}

void Capabilities_client_node::register_on(std::shared_ptr<System_bus> bus) {
    attach(node_name(), std::move(bus), registered_types_, util::bus::immediate_kind);
}

void Capabilities_client_node::start(util::bus::Node_id network_client,
                                     const std::shared_ptr<util::Period_timer>& timer) {
    {
        std::lock_guard lock(mutex_);
        network_client_ = network_client;
    }
    // Gated, so that a late tick cannot reach on_timer once detach has returned.
    if (timer) timer_.connect(timer, gated([this](const bpt::ptime& now) { on_timer(now); }));
}

void Capabilities_client_node::set_polls_running_state(bool polls) {
    std::lock_guard lock(mutex_);
    polls_running_state_ = polls;
}

bool Capabilities_client_node::polls_running_state() const {
    std::lock_guard lock(mutex_);
    return polls_running_state_;
}

Capabilities_client_node::Request_state Capabilities_client_node::request_state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

Capabilities_client_node::Type_queue Capabilities_client_node::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

// Duplicates are not merged: two DATA_CONTENT_UPDATE events queue GET_DATA_CONTENT twice.
void Capabilities_client_node::request(const char* text, pbc::MessageType type) {
    // An unregistered type would block the queue once at the front, since only its answer removes
    // it and that is never delivered here.
    if (std::find(registered_types_.begin(), registered_types_.end(), type) == registered_types_.end()) {
        log::Entry(log::Severity::Debug)
            .write(format(Text::format("Capabilities_client_node: %s skipped: its answer would never arrive"), text));
        return;
    }
    log::Entry(log::Severity::Debug).write(format(Text::format("Capabilities_client_node: %s"), text));
    pending_.push_back(type);
}

// The request counter and the polling choice survive a Reset. Clearing awaited_ keeps an answer to
// a request from before the Reset from ending a later wait.
void Capabilities_client_node::on_layer_event(Layer_event event) {
    if (event != Layer_event::Reset) return;
    std::lock_guard lock(mutex_);
    state_ = Request_state::not_started;
    initial_running_check_ = true;
    pending_ = initial_requests_;
    awaited_.reset();
    last_pipeline_state_.reset();
}

void Capabilities_client_node::on_timer(const bpt::ptime& now) {
    Message_ptr message;
    util::bus::Node_id target = 0;
    {
        std::lock_guard lock(mutex_);
        switch (state_) {
        case Request_state::not_started: return;
        case Request_state::waiting:
            // The awaited type is still at the front, so it selects the timeout. With 5 s and a
            // request sent at 10 s, ticks before 15 s return here; the first one from 15 s on goes
            // idle, and the one after that sends again.
            if (!pending_.empty() && now - sent_at_ < seconds(timeouts_.seconds_for_type(pending_.front()))) return;
            // Gone unanswered: the next tick sends it again.
            state_ = Request_state::idle;
            awaited_.reset();
            return;
        case Request_state::idle:
            if (pending_.empty()) {
                // Only queues the type; the next tick sends it.
                if (polls_running_state_) request("_is_com_client_V2 => GET_RUNNING_STATE", pbc::GET_RUNNING_STATE);
                return;
            }
            auto base = std::make_shared<pbc::MessageBase>();
            // The type is read but not removed, so a resend finds it again and goes out under a
            // new request number.
            cm::set_request(*base, ++request_counter_, pending_.front());
            message = std::make_shared<Message>(std::make_shared<Control_message_holder>(std::move(base)));
            // Recorded before sending, because the answer may arrive before send_to returns.
            awaited_ = message;
            target = network_client_;
            state_ = Request_state::waiting;
            sent_at_ = now;
            break;
        }
    }
    // Sent outside the mutex, because an answer delivered in this thread would lock it again in
    // receive. A failed send needs no handling here: the wait times out and the request is tried
    // again.
    send_to(target, message);
}

void Capabilities_client_node::receive(const Message_ptr& message) {
    if (!message || !message->is_response || !message->message) return;
    const auto reader = message->message->read();
    if (!reader->has_response()) return;
    const auto type = reader->response().type();
    // The message's read lock is taken before the node mutex, as in on_output; keep the two in
    // this order.
    std::lock_guard lock(mutex_);
    switch (state_) {
    case Request_state::idle: return;
    case Request_state::not_started:
        if (type == pbc::PING) state_ = Request_state::idle;
        return;
    case Request_state::waiting:
        // Compares pointers, so after a resend a late answer to the earlier bus message does not
        // end the new wait.
        if (message == awaited_) {
            state_ = Request_state::idle;
            awaited_.reset();
            if (!pending_.empty()) pending_.pop_front();
        }
        // Stands outside the pointer test: while waiting, the first GET_RUNNING_STATE answer
        // settles this check whoever asked, and whether or not it says RUNNING.
        if (initial_running_check_ && type == pbc::GET_RUNNING_STATE) {
            const auto* running = cm::find_response_payload(
                *reader, pbc::GetRunningStateResponseMessage::GetRunningStateResponse);
            if (running && running->state() == pbc::GetRunningStateResponseMessage::RUNNINGSTATE_RUNNING)
                request("initial RUNNINGSTATE_RUNNING => request output catalog", pbc::GET_OUTPUT_CATALOG);
            initial_running_check_ = false;
        }
        return;
    }
}

// Follow-ups are queued in every request state; before the first PING answer they line up behind
// the initial list.
void Capabilities_client_node::on_output(const Control_message_safe& message) {
    if (!message) return;
    const auto reader = message->read();
    std::lock_guard lock(mutex_);
    for (const auto& event : reader->events()) {
        if (event.type() == pbc::events::NEW_PIPELINE_STATE && event.has_newpipelinestateevent()) {
            const int state = event.newpipelinestateevent().state();
            // An empty last state differs from every value, so the first RUNNING counts. RUNNING,
            // RUNNING, INITIALIZED, RUNNING queues the output catalog twice, for the first and the
            // last, with one pipeline request between.
            if (state == pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_RUNNING &&
                last_pipeline_state_ != state)
                request("RUNNINGSTATE_RUNNING => request output catalog", pbc::GET_OUTPUT_CATALOG);
            else if (state == pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_INITIALIZED)
                request("RUNNINGSTATE_INITIALIZED => request pipeline", pbc::GET_PIPELINE);
            last_pipeline_state_ = state;
        } else if (event.type() == pbc::events::DATA_CONTENT_UPDATE) {
            request("DATA_CONTENT_UPDATE => GET_DATA_CONTENT", pbc::GET_DATA_CONTENT);
        }
    }
    if (reader->has_response() && reader->response().type() == pbc::LOAD_COMPONENTS)
        request("LOAD_COMPONENTS => request pipeline components", pbc::LIST_PIPELINE_COMPONENTS);
}

} // namespace tavin::lyr::msg::sys::pimpl
