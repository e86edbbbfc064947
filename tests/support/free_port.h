#pragma once
// A TCP port on 127.0.0.1 that nobody listens on right now, for tests that
// bind real sockets; each test takes its own.

#include <cstdint>
#include <string>

namespace tavin::test {

// Asks the kernel for an unused port (bind to port 0) and releases it.
std::uint16_t free_tcp_port();

// A free port whose next port is free too: a control address and its
// events address (the control port plus one).
std::uint16_t free_tcp_port_pair();

// Whether a server could listen on that port of 127.0.0.1 now (a program
// that listened there has let it go; its closed connections may linger).
bool tcp_port_bindable(std::uint16_t port);

// "tcp://127.0.0.1:" followed by a free port.
std::string free_tcp_endpoint();

} // namespace tavin::test
