/*
 * Converts the platform's interface records into the catalogue's protobuf records. The platform
 * list is read afresh on each call and nothing is cached, so two calls can differ when an
 * interface changes.
 */
#include "tavin/lyr/msg/system_v2/pimpl/network_interfaces.h"

#include <cstdio>

#include "tavin/pb/controlmessages/v1/SystemCatalog.pb.h"

namespace tavin::lyr::msg::system_v2::pimpl {

namespace {

namespace pbc = tavin::pb::controlmessages::v1;

void add_mac(const std::string& hardware_address, pbc::NetworkAddress& address) {
    unsigned int bytes[6] = {};
    // Each field takes at most two hexadecimal digits, so "02:00:00:00:00:01" gives 2, 0, 0, 0, 0,
    // 1. An empty or shorter text converts fewer than six and adds no bytes at all, never a
    // partial address.
    if (std::sscanf(hardware_address.c_str(), "%02x:%02x:%02x:%02x:%02x:%02x", &bytes[0], &bytes[1], &bytes[2],
                    &bytes[3], &bytes[4], &bytes[5]) != 6)
        return;
    for (const unsigned int byte : bytes) address.add_mac(static_cast<int>(byte));
}

} // namespace

std::vector<pbc::NetworkInterface> list_network_interfaces() {
    std::vector<pbc::NetworkInterface> result;
    for (const auto& interface : read_platform_interfaces()) {
        if (interface.name.empty() || interface.addresses.empty()) continue;
        pbc::NetworkInterface record;
        record.set_display_name(interface.name);
        for (const auto& entry : interface.addresses) {
            // Added before the family is checked, so other families keep their place as empty
            // entries.
            pbc::NetworkAddress& address = *record.add_addresses();
            if (!entry.ip4) continue;
            address.set_ip4(entry.text);
            address.set_is_active(interface.up);
            address.set_is_loopback(entry.loopback);
            add_mac(interface.hardware_address, address);
        }
        result.push_back(std::move(record));
    }
    return result;
}

} // namespace tavin::lyr::msg::system_v2::pimpl
