#pragma once
// tavin::lyr::msg::sys::pimpl::Network_client_node: "NETWORK_CLIENT" on a
// client layer's system bus, the one way requests leave a client layer.
// Every message addressed to it (by node number) is sent to the system the
// layer points at and answered in place: the answer replaces the request in
// the same bus message, which is then replied (dispatched by type when the
// sender left it broadcast). A request that got no answer comes back as it
// went, with `is_response` clear.
//
// The transport follows the target URL: "com://<device>" is the serial
// link (115200 baud, HDLC frames: address 0 carries requests and their
// answers, address 1 the system's unsolicited messages, which go into the
// output pipe); any other URL is a ZeroMQ REQ socket. The wait is the
// message's own timeout, else the timeout of its request type. Neither
// transport pairs a late answer with a later request: the REQ socket is
// made again after a timeout, and a serial frame is taken only when its
// ResponseTo (or, for a returned request, its Id) is the waiting request's
// Id; other frames are dropped with a Debug line. Each frame is written
// whole.
//
// Life: `set_url` only records the target; Start and Resume on the layer
// events connect to it (a ZeroMQ client on an unchanged endpoint is kept),
// Reset, Stop and Pause release the transport. A request while no URL was
// ever set is replied unchanged at once; one while the transport is not
// connected gets no reply.
//
// Threads: a delivery only queues the message (the node is of the
// immediate kind, so that costs the sender no wake-up and never blocks it);
// the exchanges run one at a time, in arrival order, on a worker of the
// node's own, never in the sender's thread (a GUI thread writes requests).
// After an exchange the worker looks for the next request for a short
// while before it sleeps, so back-to-back requests cost no wake-up
// (detail/exchange_worker.h). Requests still queued when the node goes are
// dropped unanswered. The queue is bounded (detail/exchange_worker.h): a
// PING or GET_CONNECTION_STATISTICS while one of its kind waits is dropped,
// and any other request while 64 wait is answered at once with a
// ResponseError saying it was not sent (a rate-limited Warning too).
//
// Thread-safe. The node mutex guards the target and the transport links
// only for the moment they are read or swapped: an exchange holds its link
// by a shared pointer and runs without the mutex, and opening a link (the
// ZeroMQ connect delay, the serial port) runs without it too. Reset, Stop
// and Pause release the link and cancel the exchange on it: the exchange
// ends at once and the request is replied unchanged (a serial one without
// the "No response" line). A link opened for a Start that a later layer
// event overtook is dropped.

#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/log/rate_limiter.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/pimpl/layer_event.h"
#include "tavin/lyr/msg/sys/request_timeouts.h"
#include "tavin/lyr/msg/sys/system_bus.h"

namespace tavin::lyr::msg::sys::pimpl {

namespace detail {
class Exchange_worker;
}

class Network_client_node : public Node<Network_client_node, System_bus> {
public:
    enum class Transport : std::int32_t { none = 0, serial = 1, zmq = 2 };

    // Timeouts by request type for messages without their own.
    explicit Network_client_node(Request_timeouts timeouts = Request_timeouts::defaults());
    ~Network_client_node();

    // "NETWORK_CLIENT".
    static const std::string& node_name();
    // Registers the node under its name with no type.
    void register_on(std::shared_ptr<System_bus> bus);
    // Where unsolicited messages of a serial system go (shared).
    void set_output(std::shared_ptr<contracts::Control_message_pipe> pipe);

    // Records the target: "com://<device>" selects the serial link on the
    // device, anything else ZeroMQ on the URL. Opens nothing.
    void set_url(const std::string& url);
    void on_layer_event(Layer_event event);

    // The bus handler: queues the message for the worker, which makes the
    // exchange, then replies.
    void receive(const Message_ptr& message);

    Transport transport() const;
    // The URL (ZeroMQ) or the device name (serial).
    std::string target() const;
    // Whether a transport is open.
    bool connected() const;
    // Requests queued behind the exchange under way.
    std::size_t waiting_exchanges() const;

private:
    struct Zmq_link;
    struct Serial_link;

    // On the worker: one exchange, then the reply.
    void exchange(const Message_ptr& message);

    // Each returns whether the message is to be replied.
    bool request_zmq(Zmq_link& link, Message& message);
    bool request_serial(Serial_link& link, Message& message);
    double timeout_of(const Message& message) const;
    // Each opens a link, or logs why not and gives none.
    // The ZeroMQ link waits out its connect delay unless a later layer
    // event (epoch) overtakes the open.
    std::shared_ptr<Zmq_link> connect_zmq(const std::string& target, std::uint64_t epoch);
    static std::shared_ptr<Serial_link> connect_serial(const std::string& target,
                                                       std::shared_ptr<contracts::Control_message_pipe> output);
    void open_transport();
    // Takes the links away and cancels the exchange on them.
    void release_transport();

    const Request_timeouts timeouts_;
    mutable std::mutex mutex_;  // guards everything below; never held across I/O
    Transport transport_ = Transport::none;
    std::string target_;
    std::shared_ptr<contracts::Control_message_pipe> output_;
    std::shared_ptr<Zmq_link> zmq_;
    std::shared_ptr<Serial_link> serial_;
    std::uint64_t epoch_ = 0;
    std::condition_variable epoch_changed_;  // ends an open's connect delay
    log::Rate_limiter full_limiter_{boost::posix_time::seconds(5)};  // of the full-queue Warning  // counts layer events: a slow open sees it was overtaken
    std::unique_ptr<detail::Exchange_worker> worker_;  // stopped before the node detaches
};

} // namespace tavin::lyr::msg::sys::pimpl
