#pragma once
// tavin::lyr::msg::system_v2::pimpl::System_catalog_node: "SYSTEM_CATALOG"
// on the server's system bus. It answers GET_SYSTEM_CATALOG in place with
// what the machine is: the catalogue name "system-catalog", the system
// model, the network interfaces, the version of the running software (from
// the build date, branch, revision and build time) and the machine's
// hardware id, and returns the message to its sender.
//
// Thread-safe: it keeps no state between requests.

#include <memory>
#include <string>

#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"

namespace boost::posix_time {
class ptime;
}

namespace tavin::pb::controlmessages::v1 {
class ModuleVersion;
class SystemCatalog;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::lyr::msg::system_v2::pimpl {

class System_catalog_node : public sys::Node<System_catalog_node, sys::System_bus> {
public:
    ~System_catalog_node();

    // "SYSTEM_CATALOG".
    static const std::string& service_id();
    // Registers the node for GET_SYSTEM_CATALOG.
    void register_on(std::shared_ptr<sys::System_bus> bus);

    void receive(const sys::Message_ptr& message);

    // Fills the catalogue: name, system name, interfaces, software version,
    // hardware id, in this order.
    static void fill_catalog(pb::controlmessages::v1::SystemCatalog& catalog);
};

// The version of this build: build date as year - 2000, month and day;
// branch; revision; build time in ISO 8601 extended form.
pb::controlmessages::v1::ModuleVersion make_sdk_version();

// "YYYY-MM-DDTHH:MM:SS", with "." and the fraction of a second when that
// is not zero.
std::string to_iso_8601(const boost::posix_time::ptime& time);

} // namespace tavin::lyr::msg::system_v2::pimpl
