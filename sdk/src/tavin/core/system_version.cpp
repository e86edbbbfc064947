/*
 * Maps each System_version value to an identifier and a display text in a table that is built on
 * the first instance() call and then shared by reference; streaming goes through write_enum and
 * read_enum.
 */
#include "tavin/core/system_version.h"

namespace tavin {

template <>
const Enum_info<System_version>& Enum_info<System_version>::instance() {
    static const Enum_info<System_version> info = [] {
        Enum_info<System_version> table;
        const Text none = Text::format("");
        // A new enumerator needs its own row here, since declaring it in the enum does not add
        // one.
        table.add(System_version::Unknown, "Unknown", Text::format("Unknown System"), none);
        table.add(System_version::System_v1_garnet_vole, "System_v1_garnet_vole", Text::format("Garnet Vole"), none);
        table.add(System_version::System_v2_copper_wren, "System_v2_copper_wren", Text::format("Copper Wren"), none);
        table.add(System_version::System_v2_silver_newt, "System_v2_silver_newt", Text::format("Silver Newt"), none);
        table.add(System_version::System_v2_unknown, "System_v2_unknown", Text::format("Unknown System V2"), none);
        return table;
    }();
    return info;
}

std::ostream& operator<<(std::ostream& out, System_version value) { return write_enum(out, value); }
std::istream& operator>>(std::istream& in, System_version& value) { return read_enum(in, value); }

} // namespace tavin
