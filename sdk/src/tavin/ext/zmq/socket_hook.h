#pragma once
// tavin::ext::zmq::Socket_hook: a function the transport calls with its
// socket, once the socket is made (before bind or connect) and once it is
// bound or connected, on the thread that owns the socket. Hooks set socket
// options; they must not keep the socket. A hook that throws ends that
// server cycle or leaves that client unopened, as any socket error does;
// an empty hook throws std::bad_function_call when it is due.
//
//   auto limited = max_message_size_hook(control_request_size_limit);
//   Zmq_server<...> server(socket_kind::rep, url, processor, 500, -1, limited, no_socket_hook());

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zmq {
class socket_t;
}

namespace tavin::ext::zmq {

using Socket_hook = std::function<void(::zmq::socket_t&)>;

// Largest request the control server takes (256 MiB) and largest answer
// the discovery service takes (1 MiB); a peer sending more is dropped.
inline constexpr std::int64_t control_request_size_limit = std::int64_t{256} << 20;
inline constexpr std::int64_t discovery_answer_size_limit = std::int64_t{1} << 20;

// A hook that does nothing.
Socket_hook no_socket_hook();

// A hook that sets ZMQ_MAXMSGSIZE: libzmq then drops the connection of a
// peer whose message is larger than `bytes`, and serves the others.
Socket_hook max_message_size_hook(std::int64_t bytes);

// A hook that sets ZMQ_LINGER: closing the socket then waits up to that
// long for messages still queued (clients close with 0 otherwise).
Socket_hook linger_hook(int milliseconds);

// A hook that sets ZMQ_SNDTIMEO: a send that cannot queue its message
// gives up after that long (0: at once) instead of blocking.
Socket_hook send_timeout_hook(int milliseconds);

// A hook that sets ZMQ_IPV6, so that the socket takes IPv6 endpoints.
Socket_hook ipv6_hook();

// A hook that passes the endpoint the socket is bound or connected to
// (ZMQ_LAST_ENDPOINT: "tcp://127.0.0.1:41234" for a bind to port 0) to
// `on_endpoint`, which may throw to refuse it.
Socket_hook last_endpoint_hook(std::function<void(const std::string&)> on_endpoint);

// A hook that calls each hook in order.
Socket_hook all_socket_hooks(std::vector<Socket_hook> hooks);

} // namespace tavin::ext::zmq
