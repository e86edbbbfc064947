#pragma once
// tavin::lyr::prs::resolve_host_address: the address to connect to for a
// host named in a catalogue entry's Url. This machine's own host name is
// 127.0.0.1; any other name goes through the system resolver, which
// prefers IPv4: the last IPv4 address it gives, else the last IPv6 one,
// else 0.0.0.0.
//
// Thread-safe; blocks while the resolver works.

#include <string>

namespace tavin::lyr::prs {

// The address as text ("192.0.2.7", "::1"; IPv6 without brackets). Throws
// boost::system::system_error when the host name cannot be read, and
// tavin::Exception when the name cannot be resolved.
std::string resolve_host_address(const std::string& host);

// Whether the address text is an IPv6 address.
bool is_ipv6_address(const std::string& address);

} // namespace tavin::lyr::prs
