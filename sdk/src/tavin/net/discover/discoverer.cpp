/*
 * Announces the application's services by sending a JSON discovery request as a UDP broadcast.
 * broadcast picks the port from the mode and calls send_request, which builds the request through
 * make_request and sends it synchronously. Failures become a byte count of 0, and broadcast turns
 * that into the remembered result.
 */
#include "tavin/net/discover/discoverer.h"

#include <exception>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "tavin/log/entry.h"
#include "tavin/msg/controlmessages/v1/service_descriptors.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/json.h"
#include "tavin/util/local_host_name.h"

namespace tavin::net::discover {

namespace pbc = pb::controlmessages::v1;
namespace ip = boost::asio::ip;

Discoverer::Discoverer(int mode) : mode_(mode), failure_limiter_(boost::posix_time::minutes(5)) {}

void Discoverer::add_service(const std::string& discoverer_url) {
    msg::controlmessages::v1::set_discovery_service(services_.emplace_back(), discoverer_url);
}

void Discoverer::broadcast() { last_succeeded_ = send_request(port()) > 0; }

pbc::MessageBase Discoverer::make_request(const std::string& host_name) const {
    pbc::MessageBase message;
    auto& request = *message.mutable_request();
    request.set_id(0);
    request.set_type(pbc::DISCOVER_SYSTEMS);
    auto& discover = *request.MutableExtension(pbc::DiscoverSystemsRequestMessage::DiscoverSystemRequest);
    discover.set_hostname(host_name);
    for (const auto& service : services_) *discover.add_services() = service;
    return message;
}

std::size_t Discoverer::send_request(std::uint16_t port) const {
    try {
        // Built anew for each send, so services added since the last one are included, and inside
        // the try, so a failure while building counts as a failed send.
        const std::string text = pb::to_json_string(make_request(util::local_host_name()));
        boost::asio::io_context context;
        // Port 0 lets the system choose a free local port. The context is never run, because
        // send_to blocks until the datagram is handed over.
        ip::udp::socket socket(context, ip::udp::endpoint(ip::address_v4::any(), 0));
        // Without this option the system refuses to send to the broadcast address.
        socket.set_option(boost::asio::socket_base::broadcast(true));
        return socket.send_to(boost::asio::buffer(text), ip::udp::endpoint(ip::address_v4::broadcast(), port));
    } catch (const std::exception& error) {
        // Remembered as a failed broadcast; the next cycle tries again.
        log::Entry entry(log::Severity::Warning);
        failure_limiter_.apply(entry);
        entry.write(format(Text::format("Discoverer: broadcast to port %s failed: %s"), std::to_string(port),
                           error.what()));
        return 0;
    }
}

} // namespace tavin::net::discover
