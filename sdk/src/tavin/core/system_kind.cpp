/*
 * Ties each System_kind value to its name and display text in a table built on the first
 * instance() call; the stream operators hand their work to write_enum and read_enum.
 */
#include "tavin/core/system_kind.h"

namespace tavin {

template <>
const Enum_info<System_kind>& Enum_info<System_kind>::instance() {
    // A static local is initialised once, even when several threads arrive together.
    static const Enum_info<System_kind> info = [] {
        Enum_info<System_kind> table;
        table.add(System_kind::Unknown, "Unknown", Text::format("Unknown"), Text::format(""));
        table.add(System_kind::System_v1, "System_v1", Text::format("System V1"), Text::format(""));
        table.add(System_kind::System_v2, "System_v2", Text::format("System V2"), Text::format(""));
        return table;
    }();
    return info;
}

std::ostream& operator<<(std::ostream& out, System_kind value) { return write_enum(out, value); }
std::istream& operator>>(std::istream& in, System_kind& value) { return read_enum(in, value); }

} // namespace tavin
