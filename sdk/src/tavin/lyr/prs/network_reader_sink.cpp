/*
 * Sends messages to a remote reader over a PUSH socket without waiting for queue space. The
 * factory resolves the host, forms the endpoint and builds the sink, whose client owns the socket.
 * When a send fails, `deliver` asks for the connection state to tell a missing connection from a
 * full queue, and counts just the latter. The two atomics use relaxed order because they publish
 * no other data.
 */
#include "tavin/lyr/prs/network_reader_sink.h"

#include <utility>

#include "tavin/ext/zmq/socket_hook.h"
#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/prs/resolve_host_address.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/util/uri_parser.h"

namespace tavin::lyr::prs {
namespace {

ext::zmq::Socket_hook socket_options(bool ipv6) {
    // A full queue answers at once instead of blocking the deliverer.
    auto hook = ext::zmq::send_timeout_hook(0);
    return ipv6 ? ext::zmq::all_socket_hooks({std::move(hook), ext::zmq::ipv6_hook()}) : hook;
}

} // namespace

Network_reader_sink::Network_reader_sink(std::string owner_name, std::string endpoint, bool ipv6)
    : owner_name_(std::move(owner_name)),
      client_(ext::zmq::socket_kind::push, std::move(endpoint), network_reader_connect_delay_ms, socket_options(ipv6),
              ext::zmq::no_socket_hook()) {}

void Network_reader_sink::deliver(const Base_type_safe& data) {
    if (client_.send(data)) return;
    if (!client_.connected()) return;
    // Counted before warning, so the total in the log includes this message.
    dropped_.fetch_add(1, std::memory_order_relaxed);
    warn_dropped();
}

void Network_reader_sink::warn_dropped() {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now().time_since_epoch().count();
    auto next = next_warning_.load(std::memory_order_relaxed);
    if (now < next) return;
    // One thread wins the right to warn for this second.
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)).count();
    // If several threads read the same deadline, one moves it on and logs; for the others the
    // exchange fails and they return, their drops already counted. The strong form does not fail
    // spuriously, which would lose a warning.
    if (!next_warning_.compare_exchange_strong(next, now + interval, std::memory_order_relaxed)) return;
    log::Entry(log::Severity::Warning)
        .write(format(Text::format("%s: Queue to '%s' is full: %s message(s) dropped so far."), owner_name_,
                      endpoint(), std::to_string(dropped())));
}

std::shared_ptr<Network_reader_sink> make_network_reader_sink(const std::string& owner_name, const std::string& url) {
    log::Entry(log::Severity::Debug).write(format(Text::format("%s: Create sink for '%s'."), owner_name, url));
    const util::Uri_parser uri(url);
    // Resolved once, here: the sink keeps the numeric address, so a later change of the host's
    // address needs a new sink.
    const std::string address = resolve_host_address(uri.host());
    const bool ipv6 = is_ipv6_address(address);
    // Brackets keep the colons of an IPv6 address apart from the port: "::1" with port 5000
    // becomes "[::1]:5000".
    const std::string endpoint = util::make_uri(uri.scheme(), ipv6 ? "[" + address + "]" : address, uri.port());
    return std::make_shared<Network_reader_sink>(owner_name, endpoint, ipv6);
}

} // namespace tavin::lyr::prs
