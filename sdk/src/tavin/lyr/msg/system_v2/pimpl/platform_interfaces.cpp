// The one source file that uses Qt: the platform's network-interface list.
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAddressEntry>
#include <QtNetwork/QNetworkInterface>

#include "tavin/lyr/msg/system_v2/pimpl/network_interfaces.h"

namespace tavin::lyr::msg::system_v2::pimpl {

// Copies Qt's list into plain structs, so callers need no Qt types. Interfaces that are down,
// unnamed or without addresses are kept here; list_network_interfaces does the filtering.
std::vector<Platform_interface> read_platform_interfaces() {
    std::vector<Platform_interface> result;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        Platform_interface record;
        // Converted through UTF-8 so that names outside ASCII survive.
        record.name = interface.humanReadableName().toUtf8().toStdString();
        record.up = interface.flags().testFlag(QNetworkInterface::IsUp);
        record.hardware_address = interface.hardwareAddress().toStdString();
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            Platform_interface::Address address;
            const QHostAddress ip = entry.ip();
            // Only IPv4 entries are filled in. An IPv6 entry such as ::1 is still appended, with
            // ip4 false, no text and loopback false, so the number of entries matches Qt's.
            if (ip.protocol() == QAbstractSocket::IPv4Protocol) {
                address.ip4 = true;
                address.text = ip.toString().toStdString();
                address.loopback = ip.isLoopback();
            }
            record.addresses.push_back(std::move(address));
        }
        result.push_back(std::move(record));
    }
    return result;
}

} // namespace tavin::lyr::msg::system_v2::pimpl
