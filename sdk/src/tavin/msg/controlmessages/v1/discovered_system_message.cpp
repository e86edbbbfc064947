/*
 * Builds a system's discovery description from its control address, generation and guid. The
 * address is parsed once, and the parsed form supplies both the host name and the events service,
 * while the control service gets the original text.
 */
#include "tavin/msg/controlmessages/v1/discovered_system_message.h"

#include "tavin/msg/controlmessages/v1/service_descriptors.h"
#include "tavin/msg/controlmessages/v1/system_icon.h"
#include "tavin/pb/controlmessages/v1/Discovery.pb.h"
#include "tavin/util/local_host_name.h"
#include "tavin/util/uri_parser.h"

namespace tavin::msg::controlmessages::v1 {

namespace pbd = pb::controlmessages::v1::discovery;

pbd::DiscoveredSystemMessage make_discovered_system_message(const std::string& control_url, System_version version,
                                                            const std::string& guid) {
    pbd::DiscoveredSystemMessage message;
    // Garnet Vole alone counts as the first generation; any other version value falls to SystemV2.
    message.set_system(version == System_version::System_v1_garnet_vole ? pbd::DiscoveredSystemMessage::SystemV1
                                                                         : pbd::DiscoveredSystemMessage::SystemV2);
    switch (version) {
    case System_version::System_v2_copper_wren: message.set_system_version(1); break;
    case System_version::System_v2_silver_newt: message.set_system_version(2); break;
    // An explicit 0 differs from leaving the field unset, which the default branch does.
    case System_version::System_v2_unknown: message.set_system_version(0); break;
    default: break;
    }
    const util::Uri_parser control(control_url);
    message.set_hostname(control.host() == "*" ? util::local_host_name() : control.host());
    message.set_svg_icon(system_icon(version));
    if (!guid.empty()) message.set_guid(guid);
    set_control_service(*message.add_services(), control_url);
    set_events_service(*message.add_services(), control);
    return message;
}

} // namespace tavin::msg::controlmessages::v1
