#pragma once
// tavin::net::services::Generic_udp_server: a UDP socket bound to every
// IPv4 address of this machine at one port, on an I/O context of its
// owner's. Each datagram received is emitted as its text with the sender's
// address; a datagram longer than 4096 bytes is cut to its first 4096.
// A receive error other than a cut datagram is logged at Debug and ends
// the receiving; so does the owner's stop of the I/O context.
//
// Receives and the datagram signal run on the thread that runs the I/O
// context, one datagram at a time; a slot that throws a std::exception does
// not stop the receiving (tavin::Signal). Destroying the server closes the
// socket; a receive still queued on the context then does nothing. Destroy
// it on the thread that runs the context, or once the context stopped.

#include <cstdint>
#include <memory>
#include <string>

#include "tavin/core/signal.h"

namespace boost::asio {
class io_context;
}

namespace tavin::net::services {

class Generic_udp_server {
public:
    // The datagram's bytes and the sender's IPv4 address in dotted form.
    using Datagram_signal = Signal<void(const std::string& datagram, const std::string& sender)>;

    static constexpr std::size_t buffer_size = 4096;

    // Opens and binds the socket (0.0.0.0, port); the context is borrowed
    // and must outlive the server. Failures throw
    // boost::system::system_error ("open", "bind").
    Generic_udp_server(boost::asio::io_context& context, std::uint16_t port);
    ~Generic_udp_server();

    Generic_udp_server(const Generic_udp_server&) = delete;
    Generic_udp_server& operator=(const Generic_udp_server&) = delete;

    Datagram_signal& datagram_signal() noexcept;

    // Starts one asynchronous receive; each completion starts the next.
    void start_receive();

    // The bound port (the given one, or the kernel's choice for 0).
    std::uint16_t port() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace tavin::net::services
