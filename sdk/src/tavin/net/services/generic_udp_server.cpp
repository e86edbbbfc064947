/*
 * Receives IPv4 UDP datagrams asynchronously and passes each, with its sender's address, to the
 * handlers of a signal. start_receive begins a chain in which handle_receive emits the signal and
 * then starts the next receive. Handlers therefore run one datagram at a time on the thread that
 * runs the I/O context, and a slow one delays the next receive. The server and the pending receive
 * share one State.
 */
#include "tavin/net/services/generic_udp_server.h"

#include <algorithm>
#include <array>
#include <atomic>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "tavin/log/entry.h"

namespace tavin::net::services {

namespace ip = boost::asio::ip;

// Shared with the pending receive, so that a completion that comes after
// the server went finds its buffer and signal still there.
struct Generic_udp_server::State {
    explicit State(boost::asio::io_context& context) : socket(context) {}

    ip::udp::socket socket;
    // One buffer and one sender suffice because a new receive starts only after the last datagram
    // was handled.
    std::array<char, buffer_size> buffer{};
    ip::udp::endpoint sender;
    Datagram_signal datagram_signal;
    std::atomic<bool> closed{false};

    static void receive(const std::shared_ptr<State>& state) {
        state->socket.async_receive_from(boost::asio::buffer(state->buffer), state->sender,
                                         [state](const boost::system::error_code& error, std::size_t bytes) {
                                             handle_receive(state, error, bytes);
                                         });
    }

    static void handle_receive(const std::shared_ptr<State>& state, const boost::system::error_code& error,
                               std::size_t bytes) {
        // Closing the socket cancels a waiting receive, but a completion already queued may still
        // arrive without an error. The flag keeps it from calling handlers whose owner may be
        // gone.
        if (state->closed) return;
        // Linux cuts a long datagram silently; other systems report it.
        if (error && error != boost::asio::error::message_size) {
            log::Entry(log::Severity::Debug)
                .write(format(Text::format("tavin::net::services::Generic_udp_server::handle_receive() error: %s"),
                              error.message()));
            return;
        }
        // Handlers get a copy of their own, and min keeps the read inside the buffer whatever
        // count is reported.
        const std::string datagram(state->buffer.data(), std::min(bytes, state->buffer.size()));
        state->datagram_signal(datagram, state->sender.address().to_string());
        receive(state);
    }
};


Generic_udp_server::Generic_udp_server(boost::asio::io_context& context, std::uint16_t port)
    : state_(std::make_shared<State>(context)) {
    state_->socket.open(ip::udp::v4());
    state_->socket.bind(ip::udp::endpoint(ip::address_v4::any(), port));
}

Generic_udp_server::~Generic_udp_server() {
    // Set before the socket is closed, so that a completion caused by the closing already finds
    // it.
    state_->closed = true;
    boost::system::error_code ignored;
    // The overload with an error code is used because a destructor must not throw.
    state_->socket.close(ignored);
}

Generic_udp_server::Datagram_signal& Generic_udp_server::datagram_signal() noexcept { return state_->datagram_signal; }

// Call it once: a second call would put two receives on the same buffer.
void Generic_udp_server::start_receive() { State::receive(state_); }

// Asks the socket, so binding to port 0 gives the port the system chose.
std::uint16_t Generic_udp_server::port() const { return state_->socket.local_endpoint().port(); }

} // namespace tavin::net::services
