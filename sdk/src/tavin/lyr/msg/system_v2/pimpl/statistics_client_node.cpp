/*
 * Polls a running pipeline for connection statistics. Messages from the bus set or clear enabled_
 * in receive, and each timer tick goes through on_timer, which sends a request when the flag is
 * set and the interval has gone by. A layer event puts flag, time and counter back to their first
 * values, so polling resumes after the next message that reports RUNNING.
 */
#include "tavin/lyr/msg/system_v2/pimpl/statistics_client_node.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/msg/controlmessages/v1/payload.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/enum_option.h"

namespace tavin::lyr::msg::system_v2::pimpl {

namespace pbc = tavin::pb::controlmessages::v1;
namespace bpt = boost::posix_time;
namespace cm = tavin::msg::controlmessages::v1;

// Negative infinity makes the time since the last request infinite, so the first tick after
// enabling sends without waiting for an interval.
Statistics_client_node::Statistics_client_node()
    : request_option(make_request_option()), interval_option(make_interval_option()),
      last_request_(bpt::neg_infin), interval_(interval_option.value) {}

// Ticks are cut off before the node leaves the bus, because on_timer sends through it.
Statistics_client_node::~Statistics_client_node() {
    timer_.disconnect();
    detach();
}

po::Option<po::Enable_option> Statistics_client_node::make_request_option() {
    return {"request-statistics", po::Enable_option::On,
            po::enable_option_description(Text("Request connection statistics of remote system"))};
}

po::Option<bpt::time_duration> Statistics_client_node::make_interval_option() {
    return {"request-statistics-interval", bpt::seconds(5), Text("Interval between each connection statistics request.")};
}

void Statistics_client_node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach("", std::move(bus), {pbc::GET_RUNNING_STATE});
}

void Statistics_client_node::start(util::bus::Node_id network_client,
                                   const std::shared_ptr<util::Period_timer>& timer) {
    {
        // The network client is stored before the timer is connected, so the first tick already
        // has its target.
        std::lock_guard lock(mutex_);
        network_client_ = network_client;
    }
    if (timer) timer_.connect(timer, gated([this](const bpt::ptime& now) { on_timer(now); }));
}

void Statistics_client_node::set_interval(bpt::time_duration interval) {
    std::lock_guard lock(mutex_);
    interval_ = interval;
}

bool Statistics_client_node::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void Statistics_client_node::on_layer_event(sys::pimpl::Layer_event) {
    // After any of them the node waits for news that a pipeline runs.
    std::lock_guard lock(mutex_);
    last_request_ = bpt::neg_infin;
    request_counter_ = 0;
    enabled_ = false;
}

void Statistics_client_node::receive(const sys::Message_ptr& message) {
    if (!message || !message->message) return;
    const auto reader = message->message->read();
    std::lock_guard lock(mutex_);
    if (cm::response_type(*reader) == pbc::GET_RUNNING_STATE) {
        if (const auto* answer =
                cm::find_response_payload(*reader, pbc::GetRunningStateResponseMessage::GetRunningStateResponse)) {
            // A state not listed here, or an answer without this payload, leaves enabled_ as it
            // was.
            switch (answer->state()) {
            case pbc::GetRunningStateResponseMessage::RUNNINGSTATE_NO_PIPELINE:
            case pbc::GetRunningStateResponseMessage::RUNNINGSTATE_STOPPED: enabled_ = false; break;
            case pbc::GetRunningStateResponseMessage::RUNNINGSTATE_RUNNING: enabled_ = true; break;
            default: break;
            }
        }
    }
    // Events are applied in message order, so the last NO_PIPELINE or RUNNING decides; other
    // states change nothing.
    for (const auto& event : reader->events()) {
        if (event.type() != pbc::events::NEW_PIPELINE_STATE || !event.has_newpipelinestateevent() ||
            !event.newpipelinestateevent().has_state())
            continue;
        const auto state = event.newpipelinestateevent().state();
        if (state == pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_NO_PIPELINE) enabled_ = false;
        if (state == pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_RUNNING) enabled_ = true;
    }
}

void Statistics_client_node::on_timer(const bpt::ptime& now) {
    sys::Message_ptr message;
    util::bus::Node_id target = 0;
    {
        std::lock_guard lock(mutex_);
        // now must be UTC, since last_request_ is taken from the UTC clock below. With an interval
        // of 5 s and a last request at 12:00:00, a tick at 12:00:04 returns and one at 12:00:05
        // sends.
        if (!enabled_ || now - last_request_ < interval_) return;
        auto base = std::make_shared<pbc::MessageBase>();
        cm::set_request(*base, ++request_counter_, pbc::GET_CONNECTION_STATISTICS);
        message = std::make_shared<sys::Message>(std::make_shared<Control_message_holder>(std::move(base)));
        target = network_client_;
        last_request_ = bpt::microsec_clock::universal_time();
    }
    // Sent after the lock is gone: receive takes the same non-recursive mutex, so a message
    // delivered back on this thread would deadlock.
    send_to(target, message);
}

} // namespace tavin::lyr::msg::system_v2::pimpl
