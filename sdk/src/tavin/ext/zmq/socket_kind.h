#pragma once
// tavin::ext::zmq::socket_kind: the socket kinds of the transport, with
// libzmq's own numbers, so that an int from a configuration or a peer's
// description means the same here and in libzmq.

namespace tavin::ext::zmq::socket_kind {

inline constexpr int pub = 1;
inline constexpr int sub = 2;
inline constexpr int req = 3;
inline constexpr int rep = 4;
inline constexpr int pull = 7;
inline constexpr int push = 8;

} // namespace tavin::ext::zmq::socket_kind
