#pragma once
// The description a discoverable system sends to an application that looks
// for systems: its generation, its control and events services, its host,
// its icon and its guid.

#include <string>

#include "tavin/core/system_version.h"

namespace tavin::pb::controlmessages::v1::discovery {
class DiscoveredSystemMessage;
}

namespace tavin::msg::controlmessages::v1 {

// `system` SystemV1 for the first generation, SystemV2 otherwise;
// `services` the control descriptor (the address unchanged) then the
// events descriptor; `hostname` the host of the control address, or the
// local host name when that host is exactly "*"; `svg_icon` the
// generation's icon (set even when empty); `guid` when not empty;
// `system_version` 1 for Copper Wren, 2 for Silver Newt, 0 for an unknown
// second-generation system and absent otherwise. `name` is left to the
// caller. A control address whose query does not parse throws
// Validation_exception. Thread-safe.
pb::controlmessages::v1::discovery::DiscoveredSystemMessage make_discovered_system_message(
    const std::string& control_url, System_version version, const std::string& guid);

} // namespace tavin::msg::controlmessages::v1
