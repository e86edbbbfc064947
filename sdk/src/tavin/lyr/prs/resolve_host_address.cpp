/*
 * Turns a host name into address text by asking the system resolver for both address families and
 * keeping one result of each. This machine's own name is answered before the resolver is called,
 * and a failed lookup throws.
 */
#include "tavin/lyr/prs/resolve_host_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

#include "tavin/core/exception.h"
#include "tavin/util/local_host_name.h"

namespace tavin::lyr::prs {
namespace {

struct Free_addrinfo {
    void operator()(addrinfo* list) const noexcept { freeaddrinfo(list); }
};

std::string address_text(const addrinfo& entry) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* address = entry.ai_family == AF_INET
                              ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry.ai_addr)->sin_addr)
                              : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry.ai_addr)->sin6_addr);
    if (!inet_ntop(entry.ai_family, address, text, sizeof text)) return {};
    return text;
}

} // namespace

std::string resolve_host_address(const std::string& host) {
    if (host == util::local_host_name()) return "127.0.0.1";

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0)
        throw Exception("tavin::lyr::prs",
                        format(Text::format("Cannot resolve host '%s': %s"), host, std::string(gai_strerror(error))));
    // Ownership starts after the error check, as a failed lookup leaves no list to free.
    const std::unique_ptr<addrinfo, Free_addrinfo> list(found);

    std::string ipv4;
    std::string ipv6;
    // Each entry overwrites the earlier one of its family: IPv4 A, IPv4 B and IPv6 C leave B and
    // C, and B is returned.
    for (const addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) ipv4 = address_text(*entry);
        else if (entry->ai_family == AF_INET6) ipv6 = address_text(*entry);
    }
    if (!ipv4.empty()) return ipv4;
    if (!ipv6.empty()) return ipv6;
    return "0.0.0.0";
}

bool is_ipv6_address(const std::string& address) { return address.find(':') != std::string::npos; }

} // namespace tavin::lyr::prs
