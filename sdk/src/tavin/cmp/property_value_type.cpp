#include "tavin/cmp/property_value_type.h"

#include <array>
#include <stdexcept>

namespace tavin::cmp {

const Text& property_value_type_display_name(int value_type_index) {
    static const std::array<Text, property_value_type_count> names = {
        Text::format("Boolean"),
        Text::format("Integer Number"),
        Text::format("Unsigned Integer Number"),
        Text::format("Double Precision Floating Point Number"),
        Text::format("Character String"),
        Text::format("File Path"),
        Text::format("Directory Path"),
        Text::format("Sensor Configuration"),
        Text::format("Key Value"),
        Text::format("File Size"),
        Text::format("Secret String"),
    };
    return names.at(static_cast<std::size_t>(value_type_index));
}

} // namespace tavin::cmp
