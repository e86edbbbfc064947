#pragma once
// tavin::lyr::prs::Network_reader_sink: a sink into a remote network
// reader of a system: each message delivered goes out as one ZeroMQ frame
// (its protobuf encoding) on a PUSH socket connected to the reader's
// endpoint. Nothing is batched or queued by the sink itself; the socket
// queues up to its high-water mark, and a message that finds that queue
// full is dropped at once and counted (with a Warning at most once a
// second), so a slow or absent reader never blocks the caller.
//
// Thread-safe: deliveries are serialised by the socket's mutex.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "tavin/ext/zmq/zmq_client.h"
#include "tavin/lyr/sink.h"
#include "tavin/msg/zmq/safe_transcoder.h"

namespace tavin::lyr::prs {

class Network_reader_sink final : public Sink {
public:
    // Opens the socket to the endpoint and waits the 250 ms connect delay;
    // `ipv6` lets the socket take an IPv6 endpoint ("tcp://[::1]:5000").
    // Whether that worked is `connected`. Throws zmq::error_t when no
    // ZeroMQ context can be made.
    Network_reader_sink(std::string owner_name, std::string endpoint, bool ipv6);

    // Sends the message when the socket is connected; drops it silently
    // when it is not, and with a count and a rate-limited Warning when the
    // socket's queue is full. Throws zmq::error_t for other socket errors
    // and Invalid_pointer for an empty message.
    void deliver(const Base_type_safe& data) override;

    bool connected() const { return client_.connected(); }
    const std::string& endpoint() const noexcept { return client_.endpoint(); }
    // Messages dropped because the queue was full.
    std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    using Client = ext::zmq::Zmq_client<Base_type_safe, msg::zmq::Safe_transcoder<Base_type_safe>>;

    void warn_dropped();

    const std::string owner_name_;
    Client client_;
    std::atomic<std::uint64_t> dropped_{0};
    // Steady-clock ticks before which no further Warning about dropped
    // messages is written.
    std::atomic<std::chrono::steady_clock::rep> next_warning_{0};
};

// Connect delay of the PUSH socket.
inline constexpr int network_reader_connect_delay_ms = 250;

// A sink for the reader at the Url (scheme, host and port; the rest plays
// no part): the host resolved with `resolve_host_address`, an IPv6 address
// in brackets. Logs "<owner>: Create sink for '<url>'." at Debug. Throws
// what resolving throws.
std::shared_ptr<Network_reader_sink> make_network_reader_sink(const std::string& owner_name, const std::string& url);

} // namespace tavin::lyr::prs
