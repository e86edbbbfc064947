/*
 * Maps a system version to its icon text, each held in a function-local static so that the
 * returned reference stays valid.
 */
#include "tavin/msg/controlmessages/v1/system_icon.h"

#include "tavin/msg/controlmessages/v1/detail/system_icons.h"

namespace tavin::msg::controlmessages::v1 {

const std::string& system_icon(System_version version) {
    static const std::string none;
    switch (version) {
    case System_version::System_v1_garnet_vole: {
        static const std::string icon = detail::garnet_vole_icon;
        return icon;
    }
    case System_version::System_v2_copper_wren: {
        static const std::string icon = detail::copper_wren_icon;
        return icon;
    }
    case System_version::System_v2_silver_newt:
    case System_version::System_v2_unknown: {
        static const std::string icon = detail::silver_newt_icon;
        return icon;
    }
    // With no default case, values outside the enumeration also leave the switch and reach the
    // shared empty text.
    case System_version::Unknown: break;
    }
    return none;
}

} // namespace tavin::msg::controlmessages::v1
