#include "tavin/lyr/msg/sys/pimpl/network_client_node.h"

#include <algorithm>
#include <climits>
#include <type_traits>

#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/ext/zmq/zmq_client.h"
#include "tavin/log/entry.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::lyr::msg::sys::pimpl {

namespace {

constexpr const char* serial_prefix = "com://";
constexpr int connect_delay_ms = 250;

using Requester = ext::zmq::Zmq_client<Control_message_safe, tavin::msg::zmq::Safe_transcoder<Control_message_safe>,
                                       std::true_type>;

void log_error(const Text& text) { log::Entry(log::Severity::Error).write(text); }

bool has_response(const Control_message_safe& message) { return message && message->read()->has_response(); }

} // namespace

struct Network_client_node::Zmq_link {
    std::unique_ptr<Requester> client;
};

struct Network_client_node::Serial_link {};

Network_client_node::Network_client_node(Request_timeouts timeouts) : timeouts_(std::move(timeouts)) {}

Network_client_node::~Network_client_node() {
    detach();
    std::lock_guard lock(mutex_);
    disconnect();
}

const std::string& Network_client_node::node_name() {
    static const std::string name = "NETWORK_CLIENT";
    return name;
}

void Network_client_node::register_on(std::shared_ptr<System_bus> bus) { attach(node_name(), std::move(bus), {}); }

void Network_client_node::set_output(std::shared_ptr<contracts::Control_message_pipe> pipe) {
    std::lock_guard lock(mutex_);
    output_ = std::move(pipe);
}

void Network_client_node::set_url(const std::string& url) {
    std::lock_guard lock(mutex_);
    if (url.starts_with(serial_prefix)) {
        transport_ = Transport::serial;
        target_ = url.substr(std::char_traits<char>::length(serial_prefix));
    } else {
        transport_ = Transport::zmq;
        target_ = url;
    }
}

Network_client_node::Transport Network_client_node::transport() const {
    std::lock_guard lock(mutex_);
    return transport_;
}

std::string Network_client_node::target() const {
    std::lock_guard lock(mutex_);
    return target_;
}

bool Network_client_node::connected() const {
    std::lock_guard lock(mutex_);
    return zmq_ != nullptr || serial_ != nullptr;
}

void Network_client_node::on_layer_event(Layer_event event) {
    std::lock_guard lock(mutex_);
    switch (event) {
    case Layer_event::Reset:
    case Layer_event::Stop:
    case Layer_event::Pause: disconnect(); break;
    case Layer_event::Start:
    case Layer_event::Resume:
        if (transport_ == Transport::serial)
            connect_serial();
        else if (transport_ == Transport::zmq)
            connect_zmq();
        break;
    }
}

void Network_client_node::receive(const Message_ptr& message) {
    if (!message) return;
    bool answered = true;
    {
        std::lock_guard lock(mutex_);
        switch (transport_) {
        case Transport::none: break;
        case Transport::serial: answered = request_serial(*message); break;
        case Transport::zmq: answered = request_zmq(*message); break;
        }
    }
    if (answered) reply(message);
}

double Network_client_node::timeout_of(const Message& message) const {
    return message.timeout ? *message.timeout : timeouts_.seconds_for(message.message);
}

void Network_client_node::connect_zmq() {
    if (zmq_ && zmq_->client->endpoint() == target_) return;
    try {
        auto link = std::make_unique<Zmq_link>();
        link->client = std::make_unique<Requester>(ext::zmq::socket_kind::req, target_, connect_delay_ms,
                                                   ext::zmq::no_socket_hook(), ext::zmq::no_socket_hook());
        zmq_ = std::move(link);
    } catch (const std::exception& error) {
        log::Entry(log::Severity::Warning).write(prefix_message(Text::format("Network_client_node"), Text(error.what())));
    }
}

bool Network_client_node::request_zmq(Message& message) {
    if (!zmq_) return false;
    const double milliseconds = std::clamp(timeout_of(message) * 1000.0, 0.0, static_cast<double>(INT_MAX));
    message.message = zmq_->client->request(message.message, static_cast<int>(milliseconds));
    message.is_response = has_response(message.message);
    return true;
}

void Network_client_node::connect_serial() {
    log_error(format(Text::format("Serial-client failed: %s"), "no serial transport in this build"));
}

bool Network_client_node::request_serial(Message&) { return serial_ != nullptr; }

void Network_client_node::disconnect() {
    zmq_.reset();
    serial_.reset();
}

} // namespace tavin::lyr::msg::sys::pimpl
