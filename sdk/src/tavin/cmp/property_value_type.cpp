/*
 * Builds the table that ties each value type index to a storage key and a display name, and
 * answers display name lookups from it. The table is made on first use and shared by later
 * callers.
 */
#include "tavin/cmp/property_value_type.h"

namespace tavin {

template <>
const Enum_info<cmp::Property_value_type>& Enum_info<cmp::Property_value_type>::instance() {
    // The table is const once stored, so the lambda fills a local one and returns it.
    // Initialisation of a local static runs once, even when several threads make the first call.
    static const Enum_info<cmp::Property_value_type> info = [] {
        using T = cmp::Property_value_type;
        Enum_info<T> table;
        table.add(T::Bool, "Bool", Text::format("Boolean"), Text::format(""));
        table.add(T::Int, "Int", Text::format("Integer Number"), Text::format(""));
        table.add(T::Unsigned_int, "Unsigned_int", Text::format("Unsigned Integer Number"), Text::format(""));
        table.add(T::Double, "Double", Text::format("Double Precision Floating Point Number"), Text::format(""));
        table.add(T::String, "String", Text::format("Character String"), Text::format(""));
        table.add(T::File_path, "File_path", Text::format("File Path"), Text::format(""));
        table.add(T::Directory_path, "Directory_path", Text::format("Directory Path"), Text::format(""));
        table.add(T::Sensor_configuration, "Sensor_configuration", Text::format("Sensor Configuration"),
                  Text::format(""));
        table.add(T::Key_value, "Key_value", Text::format("Key Value"), Text::format(""));
        table.add(T::File_size, "File_size", Text::format("File Size"), Text::format(""));
        table.add(T::Secret, "Secret", Text::format("Secret String"), Text::format(""));
        return table;
    }();
    return info;
}

namespace cmp {

std::ostream& operator<<(std::ostream& out, Property_value_type value) { return write_enum(out, value); }
std::istream& operator>>(std::istream& in, Property_value_type& value) { return read_enum(in, value); }

// The enumeration has a fixed underlying type, so the cast itself accepts an index without a row;
// the table lookup does the range check. Index 9 gives "File Size".
const Text& property_value_type_display_name(int value_type_index) {
    return Enum_info<Property_value_type>::instance().display_name(static_cast<Property_value_type>(value_type_index));
}

} // namespace cmp
} // namespace tavin
