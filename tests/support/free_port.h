#pragma once
// A TCP port on 127.0.0.1 that nobody listens on right now, for tests that
// bind real sockets; each test takes its own.

#include <cstdint>
#include <string>

namespace tavin::test {

// Asks the kernel for an unused port (bind to port 0) and releases it.
std::uint16_t free_tcp_port();

// "tcp://127.0.0.1:" followed by a free port.
std::string free_tcp_endpoint();

} // namespace tavin::test
