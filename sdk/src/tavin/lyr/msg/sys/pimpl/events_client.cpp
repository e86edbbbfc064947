/*
 * Feeds a layer from a ZeroMQ subscription. set_up() ties the server's processor to on_event(),
 * which sends each message up the pipe and then over the bus. Layer events only flip an atomic
 * flag that on_event() checks first; they do not touch the socket.
 */
#include "tavin/lyr/msg/sys/pimpl/events_client.h"

#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/msg/controlmessages/v1/events_url.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/run/runnable_wrapper_with_type.h"
#include "tavin/util/uri_parser.h"

namespace tavin::lyr::msg::sys::pimpl {

namespace {
constexpr int poll_timeout_ms = 1000;
}

Events_client::Events_client() = default;

Events_client::~Events_client() { detach(); }

std::string Events_client::events_url_of(const std::string& control_url) {
    // A serial system has no event stream.
    if (control_url.starts_with("com://")) return {};
    return tavin::msg::controlmessages::v1::events_url(util::Uri_parser(control_url));
}

std::shared_ptr<run::Runnable> Events_client::set_up(std::shared_ptr<System_bus> bus, const std::string& control_url,
                                                     std::shared_ptr<contracts::Control_message_pipe> output) {
    attach("", std::move(bus), {});
    // Set before the processor that uses it is made, so on_event() needs no null check.
    output_ = check_pointer(std::move(output));
    auto processor = std::make_shared<Processor>(gated([this](const Control_message_safe& message) { on_event(message); }));
    server_ = std::make_shared<Sub_server>(ext::zmq::socket_kind::sub, events_url_of(control_url), std::move(processor),
                                           poll_timeout_ms, -1, ext::zmq::no_socket_hook(), ext::zmq::no_socket_hook());
    return std::make_shared<run::Runnable_wrapper_with_type<Sub_server, run::Runnable::blocking>>(server_);
}

void Events_client::on_event(const Control_message_safe& message) {
    // Messages that arrive while the layer is not running are dropped, not kept for a Resume.
    if (!running() || !message) return;
    output_->flow_model()->send(message);
    auto forwarded = std::make_shared<Message>(message);
    Message_type_extractor::extract(*forwarded);
    // forwards() returns a copy, so a receiving node may call add_forward() without a deadlock.
    // The nodes all get the same Message object.
    for (const auto node : forwards()) send_to(node, forwarded);
}

void Events_client::on_layer_event(Layer_event event) {
    const bool run = event == Layer_event::Start || event == Layer_event::Resume;
    running_.store(run, std::memory_order_release);
}

void Events_client::set_events_url(const std::string& control_url) {
    // Does nothing before set_up(), which takes its own URL.
    if (server_) server_->set_endpoint(events_url_of(control_url));
}

// Duplicates are not filtered: a node added twice gets each event twice.
void Events_client::add_forward(util::bus::Node_id node) {
    std::lock_guard lock(forward_mutex_);
    forwards_.push_back(node);
}

std::vector<util::bus::Node_id> Events_client::forwards() const {
    std::lock_guard lock(forward_mutex_);
    return forwards_;
}

} // namespace tavin::lyr::msg::sys::pimpl
