/*
 * Builds callables that configure a ZeroMQ socket or read its endpoint back. Each factory captures
 * its argument by value, so a hook outlives the call that made it and one hook can serve several
 * sockets in turn, as with a server that makes a new socket per cycle.
 */
#include "tavin/ext/zmq/socket_hook.h"

#include <utility>

#include <zmq.hpp>

namespace tavin::ext::zmq {

Socket_hook no_socket_hook() {
    return [](::zmq::socket_t&) {};
}

Socket_hook max_message_size_hook(std::int64_t bytes) {
    return [bytes](::zmq::socket_t& socket) { socket.set(::zmq::sockopt::maxmsgsize, bytes); };
}

Socket_hook linger_hook(int milliseconds) {
    return [milliseconds](::zmq::socket_t& socket) { socket.set(::zmq::sockopt::linger, milliseconds); };
}

Socket_hook send_timeout_hook(int milliseconds) {
    return [milliseconds](::zmq::socket_t& socket) { socket.set(::zmq::sockopt::sndtimeo, milliseconds); };
}

Socket_hook ipv6_hook() {
    return [](::zmq::socket_t& socket) { socket.set(::zmq::sockopt::ipv6, true); };
}

Socket_hook last_endpoint_hook(std::function<void(const std::string&)> on_endpoint) {
    return [on_endpoint = std::move(on_endpoint)](::zmq::socket_t& socket) {
        on_endpoint(socket.get(::zmq::sockopt::last_endpoint));
    };
}

Socket_hook all_socket_hooks(std::vector<Socket_hook> hooks) {
    return [hooks = std::move(hooks)](::zmq::socket_t& socket) {
        // A hook that throws ends the loop, so later hooks are not called.
        for (const auto& hook : hooks) hook(socket);
    };
}

} // namespace tavin::ext::zmq
