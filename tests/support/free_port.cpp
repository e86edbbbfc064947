#include "support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tavin::test {

namespace {

// Binds the port on 127.0.0.1 (0: any) and releases it; the port bound, or
// 0 when the bind failed.
std::uint16_t try_bind(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("free_tcp_port: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // With port 0 the kernel picks the port, and getsockname writes it over the 0 in address,
    // which is what gets returned.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    return ok ? ntohs(address.sin_port) : 0;
}

} // namespace

bool tcp_port_bindable(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("tcp_port_bindable: no socket");
    // As servers bind (ZeroMQ among them): connections of the last owner
    // still in TIME_WAIT do not count, a listener does.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // The bind alone is not enough: with SO_REUSEADDR the listen is part of the test as well.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return ok;
}

std::uint16_t free_tcp_port() {
    const std::uint16_t port = try_bind(0);
    if (port == 0) throw std::runtime_error("free_tcp_port: bind failed");
    return port;
}

std::vector<std::uint16_t> free_tcp_ports(std::size_t n) {
    std::vector<int> held;
    std::vector<std::uint16_t> ports;
    // Closes the sockets opened so far; it runs on success and before each throw, since plain
    // descriptors have no destructor.
    const auto release = [&held] {
        for (const int fd : held) ::close(fd);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) {
            release();
            throw std::runtime_error("free_tcp_ports: no socket");
        }
        held.push_back(fd);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // sin_port stays 0 from the initialiser, so each bind gets a port of the kernel's
        // choosing.
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            release();
            throw std::runtime_error("free_tcp_ports: bind failed");
        }
        ports.push_back(ntohs(address.sin_port));
    }
    release();
    return ports;
}

std::uint16_t free_tcp_port_pair() {
    // Each attempt starts from a new port, as the neighbour of the last one was taken; after 50
    // failures it throws.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::uint16_t port = free_tcp_port();
        // 65535 has no next port: 65535 + 1 would wrap to 0, which try_bind takes as any port and
        // would report as free. For 40000 the probe is of 40001.
        if (port < 65535 && try_bind(static_cast<std::uint16_t>(port + 1)) != 0) return port;
    }
    throw std::runtime_error("free_tcp_port_pair: no pair found");
}

std::string free_tcp_endpoint() { return "tcp://127.0.0.1:" + std::to_string(free_tcp_port()); }

std::string unserved_tcp_endpoint() { return "tcp://127.0.0.1:1"; }

} // namespace tavin::test
