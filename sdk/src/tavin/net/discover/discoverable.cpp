/*
 * Answers JSON discovery requests received over UDP by pushing this system's description to the
 * requester over ZeroMQ. The constructor prepares the description once, and start connects the UDP
 * server's signal to handle_request. That method drops whatever is not a discovery request from a
 * usable sender, picks the announced PULL services and calls answer for each usable port. answer
 * copies the shared description into a fresh event and sends it through a short-lived client.
 */
#include "tavin/net/discover/discoverable.h"

#include <algorithm>
#include <exception>

#include <boost/asio/ip/address_v4.hpp>

#include "tavin/core/control_message_safe.h"
#include "tavin/ext/zmq/socket_hook.h"
#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/ext/zmq/zmq_client.h"
#include "tavin/log/entry.h"
#include "tavin/msg/controlmessages/v1/discovered_system_message.h"
#include "tavin/msg/controlmessages/v1/service_descriptors.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/net/services/generic_udp_server.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/json.h"
#include "tavin/util/uri_parser.h"

namespace tavin::net::discover {

namespace pbc = pb::controlmessages::v1;

namespace {

constexpr int connect_delay_ms = 250;
constexpr int linger_ms = 500;

// The port of an announced url, when it is a plain decimal port.
std::optional<std::string> tcp_port(const std::string& url) {
    const util::Uri_parser uri(url);
    const std::string port = uri.port();
    // Five characters at most keep the value within 99999, so stoi cannot overflow.
    if (uri.scheme() != "tcp" || port.empty() || port.size() > 5) return std::nullopt;
    // The digit check rejects signs and blanks that stoi would accept, and keeps stoi from
    // throwing.
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const int value = std::stoi(port);
    if (value < 1 || value > 65535) return std::nullopt;
    // Formatting the number again drops leading zeros: "05560" becomes "5560", while "70000" was
    // refused above.
    return std::to_string(value);
}

// Whether the sender is an address an answer may go to.
bool answerable(const std::string& sender) {
    // The sender becomes the host of the connection, so it must name a single IPv4 machine; text
    // that does not parse as IPv4 is refused too.
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address_v4(sender, error);
    return !error && !address.is_unspecified() && !address.is_multicast() &&
           address != boost::asio::ip::address_v4::broadcast();
}

} // namespace

// server_ is declared before message_, so the port is bound first and a port already in use throws
// before the description is built.
Discoverable::Discoverable(System_version version, const std::string& control_url, const std::string& guid,
                           boost::asio::io_context& context, const std::optional<std::string>& webbuilder_endpoint,
                           std::uint16_t port)
    : server_(std::make_unique<services::Generic_udp_server>(context, port)),
      message_(msg::controlmessages::v1::make_discovered_system_message(control_url, version, guid)) {
    if (webbuilder_endpoint)
        msg::controlmessages::v1::add_webbuilder_services(*message_.mutable_services(), *webbuilder_endpoint, true);
}

Discoverable::~Discoverable() = default;

std::uint16_t Discoverable::port() const { return server_->port(); }

void Discoverable::start() {
    // Connected before receiving starts, so the first datagram already finds its handler. The
    // exception must stop here: the UDP server starts its next receive after the signal returns,
    // and an escaping exception would skip that step.
    server_->datagram_signal().connect([this](const std::string& datagram, const std::string& sender) {
        try {
            handle_request(datagram, sender);
        } catch (const std::exception& error) {
            log::Entry(log::Severity::Warning).write(format(Text::format("Discoverable: %s"), error.what()));
        }
    });
    server_->start_receive();
}

void Discoverable::handle_request(const std::string& datagram, const std::string& sender) {
    pbc::MessageBase request;
    if (!pb::from_json(datagram, request)) return;
    if (!request.has_request() || request.request().type() != pbc::DISCOVER_SYSTEMS) return;
    if (!request.request().HasExtension(pbc::DiscoverSystemsRequestMessage::DiscoverSystemRequest)) return;
    const auto& discover = request.request().GetExtension(pbc::DiscoverSystemsRequestMessage::DiscoverSystemRequest);
    // The host name must be present, but its text is not used.
    if (!discover.has_hostname() || !answerable(sender)) return;
    int answers = 0;
    for (const auto& service : discover.services()) {
        if (answers == max_answers_per_request) break;
        if (!service.has_url() || service.protocol() != pbc::Service::P_ZMQ_PULL) continue;
        // Counted before the port is checked, so a PULL service with a bad url uses up a turn too.
        // With six PULL services of which the first announces port 70000, three answers go out.
        ++answers;
        if (const auto port = tcp_port(service.url())) answer("tcp://" + sender + ":" + *port, sender);
    }
}

void Discoverable::answer(const std::string& target, const std::string& sender) {
    using Pusher = ext::zmq::Zmq_client<Control_message_safe, msg::zmq::Safe_transcoder<Control_message_safe>>;
    // The client is local to this call, so its linger is spent on the I/O thread before the next
    // service or datagram is handled.
    Pusher client(ext::zmq::socket_kind::push, target, connect_delay_ms, ext::zmq::no_socket_hook(),
                  ext::zmq::linger_hook(linger_ms));
    auto message = std::make_shared<pbc::MessageBase>();
    auto& event = *message->add_events();
    event.set_type(pbc::events::DISCOVERED_SYSTEM);
    *event.mutable_discoveredsystemevent()->add_systems() = message_;
    // A refused send is only logged; the requester gets another chance with its next broadcast.
    if (!client.send(std::make_shared<Control_message_holder>(std::move(message))))
        log::Entry(log::Severity::Error).write(Text("Could not send discovery to: " + sender));
}

} // namespace tavin::net::discover
