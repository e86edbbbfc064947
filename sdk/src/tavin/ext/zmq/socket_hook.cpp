#include "tavin/ext/zmq/socket_hook.h"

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

} // namespace tavin::ext::zmq
