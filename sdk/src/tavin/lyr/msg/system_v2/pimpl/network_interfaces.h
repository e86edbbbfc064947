#pragma once
// The machine's network interfaces as a system catalogue lists them: each
// named interface that has address entries, with one NetworkAddress per
// entry. An IPv4 entry carries its address, whether it is a loopback
// address, whether the interface is up and the six bytes of the hardware
// address (none when that does not read as six hexadecimal pairs); an
// entry of any other family is listed empty.
//
// Thread-safe; needs no application object.

#include <string>
#include <vector>

namespace tavin::pb::controlmessages::v1 {
class NetworkInterface;
}

namespace tavin::lyr::msg::system_v2::pimpl {

// In the platform's order.
std::vector<pb::controlmessages::v1::NetworkInterface> list_network_interfaces();

// What the platform reports of one interface, in its own terms.
struct Platform_interface {
    struct Address {
        bool ip4 = false;  // false: another family, nothing else is set
        std::string text;  // dotted decimal
        bool loopback = false;
    };
    std::string name;              // human-readable, UTF-8
    bool up = false;
    std::string hardware_address;  // "02:00:00:00:00:01" or as reported
    std::vector<Address> addresses;
};

// The platform's list of all interfaces (the one place that reads Qt's).
std::vector<Platform_interface> read_platform_interfaces();

} // namespace tavin::lyr::msg::system_v2::pimpl
