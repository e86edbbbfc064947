#include "tavin/lyr/msg/sys/pimpl/network_client_node.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <optional>
#include <type_traits>
#include <vector>

#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/serial_port.h"
#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/ext/zmq/zmq_client.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/msg/sys/pimpl/detail/exchange_worker.h"
#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/ptc/tvs/hdlc_transcoder.h"

namespace tavin::lyr::msg::sys::pimpl {

namespace {

constexpr const char* serial_prefix = "com://";
constexpr int connect_delay_ms = 250;
constexpr unsigned serial_baud_rate = 115200;
constexpr std::uint8_t request_address = 0;
constexpr std::uint8_t unsolicited_address = 1;

using Requester = ext::zmq::Zmq_client<Control_message_safe, tavin::msg::zmq::Safe_transcoder<Control_message_safe>,
                                       std::true_type>;

void log_error(const Text& text) { log::Entry(log::Severity::Error).write(text); }

void log_warning(const std::exception& error) {
    log::write_exception(log::Entry(log::Severity::Warning), error);
}

Control_message_safe parse(const std::uint8_t* data, std::uint32_t length) {
    auto message = std::make_shared<pb::controlmessages::v1::MessageBase>();
    if (!tavin::msg::controlmessages::v1::parse_message(
            std::string_view(reinterpret_cast<const char*>(data), length), *message)) {
        log_error(Text("Could not deserialize message"));
        return nullptr;
    }
    return std::make_shared<Control_message_holder>(std::move(message));
}

bool has_response(const Control_message_safe& message) { return message && message->read()->has_response(); }

} // namespace

struct Network_client_node::Zmq_link {
    std::unique_ptr<Requester> client;
};

// The serial link of one connection: the port, the transcoder and the
// answer slot of the exchange in progress. Shared with the port's read
// path, which may still run once after the link is released.
struct Network_client_node::Serial_link {
    using Port = ext::bst::asio::Serial_port<ext::bst::asio::Serial_read_buffer>;

    std::shared_ptr<Port> port;
    ptc::tvs::Hdlc_transcoder transcoder;
    std::shared_ptr<contracts::Control_message_pipe> output;
    bool write_failed = false;  // the exchange thread only
    std::chrono::steady_clock::time_point write_deadline;  // the exchange thread only

    std::mutex answer_mutex;  // guards the four below
    std::condition_variable answer_condition;
    std::optional<std::int32_t> awaited_id;
    Control_message_safe answer;
    // An answer frame that did not parse came while a request waited.
    bool garbled = false;

    // Made last, ended first.
    std::vector<Scoped_connection> connections;

    ~Serial_link() {
        connections.clear();
        if (port) port->stop_reading();
    }

    // On the port's read thread, one frame at a time.
    void receive_frame(std::uint8_t address, const std::uint8_t* data, std::uint32_t length) {
        if (address == unsolicited_address) {
            if (auto message = parse(data, length)) output->flow_model()->send(message);
            return;
        }
        if (address != request_address) return;
        auto message = parse(data, length);
        if (!message) {
            // Its request is not known, so nothing pairs with it; the
            // waiting exchange ends at once, keeping its request.
            bool ended = false;
            {
                std::lock_guard lock(answer_mutex);
                if (awaited_id && !answer && !garbled) garbled = ended = true;
            }
            if (ended) answer_condition.notify_all();
            return;
        }
        // Only the answer to the waiting request, or that request returned,
        // is taken: a frame left over from an earlier exchange is not.
        std::int32_t id = 0;
        {
            const auto reader = message->read();
            id = reader->has_response() ? reader->response().responseto() : reader->request().id();
        }
        bool taken = false;
        {
            std::lock_guard lock(answer_mutex);
            if (awaited_id == id && !answer) {
                answer = std::move(message);
                taken = true;
            }
        }
        if (!taken) {
            log::Entry(log::Severity::Debug)
                .write(format(Text::format("Network_client_node: dropped a serial answer to %s"), std::to_string(id)));
            return;
        }
        answer_condition.notify_all();
    }

    // In the exchange thread, from encode: the whole frame or nothing more.
    void write_frame(const std::uint8_t* data, std::uint32_t length) {
        try {
            std::uint32_t written = 0;
            while (written < length)
                written += static_cast<std::uint32_t>(port->write_some(data + written, length - written, write_deadline));
        } catch (const std::exception& error) {
            write_failed = true;
            log_warning(error);
        }
    }
};

Network_client_node::Network_client_node(Request_timeouts timeouts)
    : timeouts_(std::move(timeouts)),
      worker_(std::make_unique<detail::Exchange_worker>([this](const Message_ptr& message) { exchange(message); })) {}

Network_client_node::~Network_client_node() {
    // The running exchange ends and replies first (a reply needs the
    // registration); later deliveries are refused, then none comes.
    worker_->stop();
    detach();
    std::lock_guard lock(mutex_);
    disconnect();
}

const std::string& Network_client_node::node_name() {
    static const std::string name = "NETWORK_CLIENT";
    return name;
}

void Network_client_node::register_on(std::shared_ptr<System_bus> bus) {
    attach(node_name(), std::move(bus), {}, util::bus::immediate_kind);
}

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
    // Refused only once the node is going.
    (void)worker_->push(message);
}

void Network_client_node::exchange(const Message_ptr& message) {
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
        log::write_exception(log::Entry(log::Severity::Warning), error);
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
    serial_.reset();
    try {
        auto link = std::make_shared<Serial_link>();
        link->output = output_;
        link->port = std::make_shared<Serial_link::Port>(ext::bst::asio::Io_service_context::instance(), target_,
                                                         serial_baud_rate);
        Serial_link* raw = link.get();
        std::weak_ptr<Serial_link> weak = link;
        link->connections.emplace_back(link->transcoder.error_signal().connect([](ptc::tvs::Hdlc_transcoder::Error error) {
            log_error(Text(error == ptc::tvs::Hdlc_transcoder::Error::Decode ? "HDLC could not decode message"
                                                                             : "HDLC could not encode message"));
        }));
        link->connections.emplace_back(link->transcoder.decoded_signal().connect(
            [raw](std::uint8_t address, const std::uint8_t* data, std::uint32_t length) {
                raw->receive_frame(address, data, length);
            }));
        link->connections.emplace_back(link->transcoder.encoded_signal().connect(
            [raw](const std::uint8_t* data, std::uint32_t length) { raw->write_frame(data, length); }));
        // The read path holds the link while it feeds the transcoder.
        link->connections.emplace_back(link->port->data_signal().connect([weak](const std::uint8_t* data, std::size_t length) {
            if (const auto held = weak.lock()) held->transcoder.decode(data, length);
        }));
        link->port->run();
        serial_ = std::move(link);
    } catch (const std::exception& error) {
        log_error(format(Text::format("Serial-client failed: %s"), error.what()));
    }
}

bool Network_client_node::request_serial(Message& message) {
    if (!serial_) return false;
    auto& link = *serial_;
    message.is_response = false;
    std::string bytes;
    std::int32_t id = 0;
    if (message.message) {
        const auto reader = message.message->read();
        bytes = tavin::msg::controlmessages::v1::serialize_message(*reader);
        id = reader->request().id();
    }
    {
        std::lock_guard lock(link.answer_mutex);
        link.awaited_id = id;
        link.answer.reset();
        link.garbled = false;
    }
    link.write_failed = false;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(std::clamp(timeout_of(message), 0.0, 1e7)));
    // The request must be on the line within the exchange's own time.
    link.write_deadline = deadline;
    link.transcoder.encode(request_address, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    Control_message_safe answer;
    bool garbled = false;
    {
        std::unique_lock lock(link.answer_mutex);
        if (!link.write_failed)
            link.answer_condition.wait_until(lock, deadline, [&] { return link.answer != nullptr || link.garbled; });
        answer = std::move(link.answer);
        garbled = link.garbled;
        link.awaited_id.reset();
    }
    if (!answer) {
        // An answer that did not parse was logged as such.
        if (!garbled) log_error(Text("No response"));
        return true;
    }
    message.message = std::move(answer);
    message.is_response = has_response(message.message);
    return true;
}

void Network_client_node::disconnect() {
    zmq_.reset();
    serial_.reset();
}

} // namespace tavin::lyr::msg::sys::pimpl
