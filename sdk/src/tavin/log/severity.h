#pragma once
// tavin::log::Severity: the severity of a log record, with its table.
// Streams write and read the storage key ("Info", not "Information"),
// case-sensitive.

#include <cstdint>
#include <iosfwd>

#include "tavin/core/enum_info.h"

namespace tavin::log {

enum class Severity : std::int32_t {
    Debug = 0,
    Info = 1,
    Warning = 2,
    Error = 3,
    Fatal = 4,
};

std::ostream& operator<<(std::ostream& out, Severity value);
std::istream& operator>>(std::istream& in, Severity& value);

} // namespace tavin::log

namespace tavin {
template <>
const Enum_info<log::Severity>& Enum_info<log::Severity>::instance();
} // namespace tavin
