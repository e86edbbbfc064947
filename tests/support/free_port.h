#pragma once
// Ports for tests. A server a test runs binds "tcp://127.0.0.1:*" and reads
// its port back (support/bound_endpoint.h); probing a free port and
// releasing it races with the other tests binding under `ctest -j`, so the
// functions below that do so are only for servers that must be given a
// port (a control port whose events port is the next one), and those
// tests run in a network namespace of their own where they can.

#include <cstdint>
#include <string>
#include <vector>

namespace tavin::test {

// Asks the kernel for an unused port (bind to port 0) and releases it.
std::uint16_t free_tcp_port();

// n distinct free ports: each stays bound until all are found, so two
// probes cannot hand out one port twice.
std::vector<std::uint16_t> free_tcp_ports(std::size_t n);

// A free port whose next port is free too: a control address and its
// events address (the control port plus one).
std::uint16_t free_tcp_port_pair();

// Whether a server could listen on that port of 127.0.0.1 now (a program
// that listened there has let it go; its closed connections may linger).
bool tcp_port_bindable(std::uint16_t port);

// "tcp://127.0.0.1:" followed by a free port.
std::string free_tcp_endpoint();

// An address on 127.0.0.1 where nothing listens and no test binds (a
// privileged port no service uses): a connection there is refused.
std::string unserved_tcp_endpoint();

} // namespace tavin::test
