#pragma once
// The events address of a system: its control address with the port one
// higher, scheme and host unchanged ("tcp://*:12345" -> "tcp://*:12346").
// Every event connection derives it the same way: a server's publisher,
// the clients' subscribers and a discoverable system's description.

#include <string>

namespace tavin::util {
class Uri_parser;
}

namespace tavin::msg::controlmessages::v1 {

// The empty text when the control port is missing, not a plain decimal
// number (a sign included) or above 65534, so that no events port beyond
// 65535 is made; the conversion error is then printed on standard output.
std::string events_url(const util::Uri_parser& control_address);

} // namespace tavin::msg::controlmessages::v1
