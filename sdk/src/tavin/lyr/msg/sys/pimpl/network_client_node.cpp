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
#include "tavin/msg/controlmessages/v1/response.h"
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

    void cancel() noexcept { client->cancel(); }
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
    bool cancelled = false;  // the link was released: the wait ends
    // An answer frame that did not parse came while a request waited.
    bool garbled = false;

    // Made last, ended first.
    std::vector<Scoped_connection> connections;

    ~Serial_link() {
        connections.clear();
        if (port) port->stop_reading();
    }

    // Ends the exchange waiting on this link, and every later one, at once.
    void cancel() {
        {
            std::lock_guard lock(answer_mutex);
            cancelled = true;
        }
        answer_condition.notify_all();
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
    // A Stop from the layer has usually released the transport already;
    // otherwise the exchange under way is cancelled here, not waited out.
    release_transport();
    worker_->stop();
    detach();
    release_transport();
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
    switch (event) {
    case Layer_event::Reset:
    case Layer_event::Stop:
    case Layer_event::Pause: release_transport(); break;
    case Layer_event::Start:
    case Layer_event::Resume: open_transport(); break;
    }
}

void Network_client_node::release_transport() {
    std::shared_ptr<Zmq_link> zmq;
    std::shared_ptr<Serial_link> serial;
    {
        std::lock_guard lock(mutex_);
        ++epoch_;
        zmq = std::move(zmq_);
        serial = std::move(serial_);
    }
    epoch_changed_.notify_all();
    // The exchange under way holds the link on: it ends now instead of
    // waiting out its timeout, and the link goes when it lets go.
    if (zmq) zmq->cancel();
    if (serial) serial->cancel();
}

void Network_client_node::open_transport() {
    Transport transport = Transport::none;
    std::string target;
    std::shared_ptr<contracts::Control_message_pipe> output;
    std::uint64_t epoch = 0;
    std::shared_ptr<Serial_link> previous_port;
    {
        std::lock_guard lock(mutex_);
        transport = transport_;
        target = target_;
        output = output_;
        epoch = ++epoch_;
        epoch_changed_.notify_all();
        if (transport == Transport::zmq && zmq_ && zmq_->client->endpoint() == target) return;
        // A serial port is made anew on every Start; the old one closes first.
        if (transport == Transport::serial) previous_port = std::move(serial_);
    }
    if (previous_port) {
        previous_port->cancel();
        previous_port.reset();
    }
    // Opening waits (the ZeroMQ connect delay, the serial port): not under
    // the node mutex, so exchanges and stops go on meanwhile.
    std::shared_ptr<Zmq_link> zmq;
    std::shared_ptr<Serial_link> serial;
    if (transport == Transport::zmq)
        zmq = connect_zmq(target, epoch);
    else if (transport == Transport::serial)
        serial = connect_serial(target, std::move(output));
    std::shared_ptr<Zmq_link> old_zmq;
    std::shared_ptr<Serial_link> old_serial;
    {
        std::lock_guard lock(mutex_);
        // A later layer event decided otherwise: this link is not wanted.
        if (epoch != epoch_) {
            old_zmq = std::move(zmq);
            old_serial = std::move(serial);
        } else if (transport == Transport::zmq) {
            old_zmq = std::exchange(zmq_, std::move(zmq));
            old_serial = std::move(serial_);
        } else if (transport == Transport::serial) {
            old_serial = std::exchange(serial_, std::move(serial));
            old_zmq = std::move(zmq_);
        }
    }
    if (old_zmq) old_zmq->cancel();
    if (old_serial) old_serial->cancel();
}

void Network_client_node::receive(const Message_ptr& message) {
    if (!message) return;
    using Worker = detail::Exchange_worker;
    auto coalescing = Worker::Coalescing::none;
    if (message->message) {
        const auto reader = message->message->read();
        if (reader->has_request() && !reader->has_response()) {
            if (reader->request().type() == pb::controlmessages::v1::PING) coalescing = Worker::Coalescing::ping;
            if (reader->request().type() == pb::controlmessages::v1::GET_CONNECTION_STATISTICS)
                coalescing = Worker::Coalescing::statistics;
        }
    }
    switch (worker_->push(message, coalescing)) {
    case Worker::Push_result::queued:
    case Worker::Push_result::coalesced:   // one like it waits already
    case Worker::Push_result::stopped: return;  // the node is going
    case Worker::Push_result::full: break;
    }
    // The peer does not keep up (or does not answer): the request is
    // answered here, with why it was not sent.
    const auto text = format(Text::format("Network_client_node: %s requests wait for the system; the request was not sent."),
                             std::to_string(detail::Exchange_worker::default_max_waiting));
    {
        log::Entry entry(log::Severity::Warning);
        {
            std::lock_guard lock(mutex_);
            full_limiter_.apply(entry);
        }
        entry.write(text);
    }
    if (!message->message) return;
    try {
        auto writer = message->message->write();
        if (!writer->has_request() || writer->has_response()) return;
        tavin::msg::controlmessages::v1::answer_with_error(*writer, text.text);
    } catch (const std::exception& error) {
        log_warning(error);
        return;
    }
    message->is_response = true;
    reply(message);
}

std::size_t Network_client_node::waiting_exchanges() const { return worker_->waiting(); }

void Network_client_node::exchange(const Message_ptr& message) {
    Transport transport = Transport::none;
    std::shared_ptr<Zmq_link> zmq;
    std::shared_ptr<Serial_link> serial;
    {
        std::lock_guard lock(mutex_);
        transport = transport_;
        zmq = zmq_;
        serial = serial_;
    }
    // The round trip runs without the node mutex: a Stop cancels it.
    bool answered = true;
    switch (transport) {
    case Transport::none: break;
    case Transport::serial: answered = serial && request_serial(*serial, *message); break;
    case Transport::zmq: answered = zmq && request_zmq(*zmq, *message); break;
    }
    if (answered) reply(message);
}

double Network_client_node::timeout_of(const Message& message) const {
    return message.timeout ? *message.timeout : timeouts_.seconds_for(message.message);
}

std::shared_ptr<Network_client_node::Zmq_link> Network_client_node::connect_zmq(const std::string& target,
                                                                               std::uint64_t epoch) {
    try {
        auto link = std::make_shared<Zmq_link>();
        link->client = std::make_unique<Requester>(ext::zmq::socket_kind::req, target, 0, ext::zmq::no_socket_hook(),
                                                   ext::zmq::no_socket_hook());
        // The connect delay, cut short by a Stop, Pause or Reset (or a later
        // Start): the layer's start then ends at once and the link goes.
        std::unique_lock lock(mutex_);
        epoch_changed_.wait_for(lock, std::chrono::milliseconds(connect_delay_ms), [&] { return epoch_ != epoch; });
        return link;
    } catch (const std::exception& error) {
        log::write_exception(log::Entry(log::Severity::Warning), error);
    }
    return nullptr;
}

bool Network_client_node::request_zmq(Zmq_link& link, Message& message) {
    const double milliseconds = std::clamp(timeout_of(message) * 1000.0, 0.0, static_cast<double>(INT_MAX));
    message.message = link.client->request(message.message, static_cast<int>(milliseconds));
    message.is_response = has_response(message.message);
    return true;
}

std::shared_ptr<Network_client_node::Serial_link> Network_client_node::connect_serial(
    const std::string& target, std::shared_ptr<contracts::Control_message_pipe> output) {
    try {
        auto link = std::make_shared<Serial_link>();
        link->output = std::move(output);
        link->port = std::make_shared<Serial_link::Port>(ext::bst::asio::Io_service_context::instance(), target,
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
        return link;
    } catch (const std::exception& error) {
        log_error(format(Text::format("Serial-client failed: %s"), error.what()));
    }
    return nullptr;
}

bool Network_client_node::request_serial(Serial_link& link, Message& message) {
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
            link.answer_condition.wait_until(
                lock, deadline, [&] { return link.answer != nullptr || link.cancelled || link.garbled; });
        answer = std::move(link.answer);
        garbled = link.garbled;
        link.awaited_id.reset();
        // Released meanwhile: the request goes back unanswered, unlogged.
        if (!answer && link.cancelled) return true;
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

} // namespace tavin::lyr::msg::sys::pimpl
