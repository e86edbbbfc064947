#pragma once
// tavin::net::discover::Discoverer: the application's side of system
// discovery. Each broadcast sends one UDP datagram to 255.255.255.255
// holding the JSON form of a DISCOVER_SYSTEMS request (Id 0) with this
// machine's host name and the services the application announces (its
// discovery PULL address); discoverable systems push their descriptions
// there.
//
// Mode 1 broadcasts to UDP port 4444, any other mode to port 5555. Each
// broadcast opens a socket of its own (any address, any port, SO_BROADCAST)
// and closes it.
//
// Not thread-safe: one thread (the discovery loop) uses it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tavin/log/rate_limiter.h"
#include "tavin/pb/controlmessages/v1/Service.pb.h"

namespace tavin::pb::controlmessages::v1 {
class MessageBase;
}

namespace tavin::net::discover {

class Discoverer {
public:
    explicit Discoverer(int mode);

    int mode() const noexcept { return mode_; }
    // The broadcast port of the mode.
    std::uint16_t port() const noexcept { return mode_ == 1 ? 4444 : 5555; }

    // Appends the "Discovery Service" descriptor of the address.
    void add_service(const std::string& discoverer_url);
    const std::vector<pb::controlmessages::v1::Service>& services() const noexcept { return services_; }

    // Sends the request to the mode's port and remembers whether any byte
    // went out. Never throws.
    void broadcast();
    bool last_broadcast_succeeded() const noexcept { return last_succeeded_; }

    // Sends the request to the port; the number of bytes sent, 0 on any
    // failure (logged at Warning, at most once per 5 minutes). Never throws.
    std::size_t send_request(std::uint16_t port) const;

    // The request a broadcast carries, from the host name given.
    pb::controlmessages::v1::MessageBase make_request(const std::string& host_name) const;

private:
    int mode_;
    std::vector<pb::controlmessages::v1::Service> services_;
    bool last_succeeded_ = false;
    // Folds the Warnings of a network that stays unusable.
    mutable log::Rate_limiter failure_limiter_;
};

} // namespace tavin::net::discover
