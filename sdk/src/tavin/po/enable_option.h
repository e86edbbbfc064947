#pragma once
// tavin::po::Enable_option: the on/off choice of program options.
// Note that 0 means on and 1 means off.

#include <cstdint>
#include <iosfwd>

#include "tavin/core/enum_info.h"

namespace tavin::po {

enum class Enable_option : std::int32_t {
    On = 0,
    Off = 1,
};

std::ostream& operator<<(std::ostream& out, Enable_option value);
std::istream& operator>>(std::istream& in, Enable_option& value);

} // namespace tavin::po

namespace tavin {
template <>
const Enum_info<po::Enable_option>& Enum_info<po::Enable_option>::instance();
} // namespace tavin
