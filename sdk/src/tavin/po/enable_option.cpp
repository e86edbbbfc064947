/*
 * Defines the on/off table and passes the stream operators on to the generic enumeration helpers,
 * so that program options can read and print the values.
 */
#include "tavin/po/enable_option.h"

namespace tavin {

template <>
const Enum_info<po::Enable_option>& Enum_info<po::Enable_option>::instance() {
    // Built on the first call and only once, even with concurrent callers; later calls share it.
    static const Enum_info<po::Enable_option> info = [] {
        Enum_info<po::Enable_option> table;
        table.add(po::Enable_option::On, "on", Text::format("On"), Text::format("Enable."));
        table.add(po::Enable_option::Off, "off", Text::format("Off"), Text::format("Disable."));
        return table;
    }();
    return info;
}

namespace po {

std::ostream& operator<<(std::ostream& out, Enable_option value) { return write_enum(out, value); }
std::istream& operator>>(std::istream& in, Enable_option& value) { return read_enum(in, value); }

} // namespace po
} // namespace tavin
