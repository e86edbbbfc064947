#pragma once
// tavin::net::discover::Discoverable: the system's side of discovery. It
// listens on UDP port 5555 for the DISCOVER_SYSTEMS requests that
// applications broadcast (the JSON form of a MessageBase) and answers each
// by pushing one DISCOVERED_SYSTEM event, holding this system's
// description, over ZeroMQ to the PULL services the request announces.
//
// An answer goes to the address the datagram came from, at the port of
// the announced "tcp" url: the host the request names plays no part, so a
// forged request cannot make the system connect elsewhere, and no answer
// goes to an unspecified address. At most four PULL services are answered
// per datagram. Each answer uses a PUSH client of its own (connect delay
// 250 ms) that lingers up to 500 ms at release, so an answer that was
// accepted is written and the wait stays bounded.
//
// Everything runs on the thread that runs the I/O context, one datagram
// at a time; requests that do not parse or are not discovery requests are
// ignored.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tavin/core/system_version.h"
#include "tavin/pb/controlmessages/v1/Discovery.pb.h"

namespace boost::asio {
class io_context;
}
namespace tavin::net::services {
class Generic_udp_server;
}

namespace tavin::net::discover {

class Discoverable {
public:
    static constexpr std::uint16_t default_port = 5555;
    static constexpr int max_answers_per_request = 4;

    // Binds the UDP port (failures throw boost::system::system_error) and
    // builds the description; with a web-builder endpoint, its descriptors
    // (wildcard host replaced) join the description. The context is
    // borrowed and must outlive the object.
    Discoverable(System_version version, const std::string& control_url, const std::string& guid,
                 boost::asio::io_context& context, const std::optional<std::string>& webbuilder_endpoint,
                 std::uint16_t port = default_port);
    ~Discoverable();

    Discoverable(const Discoverable&) = delete;
    Discoverable& operator=(const Discoverable&) = delete;

    // The description sent; change it before start().
    pb::controlmessages::v1::discovery::DiscoveredSystemMessage& message() noexcept { return message_; }

    // Starts listening.
    void start();

    // Answers one datagram from the sender's IPv4 address (dotted form).
    // Exceptions of an answer are logged at Warning.
    void handle_request(const std::string& datagram, const std::string& sender);

    std::uint16_t port() const;

private:
    void answer(const std::string& target, const std::string& sender);

    std::unique_ptr<services::Generic_udp_server> server_;
    pb::controlmessages::v1::discovery::DiscoveredSystemMessage message_;
};

} // namespace tavin::net::discover
