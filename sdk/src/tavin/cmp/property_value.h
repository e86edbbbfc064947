#pragma once
// tavin::cmp::Property_value: the value of a component property, one of
// eleven alternatives. The position of the alternative (the value type
// index, 0 to 10) names the type everywhere: type names and storage
// strings, validators, ranges and the value type advertised to clients.
//
// A default-constructed value holds the boolean false. Two values are equal
// when they hold the same alternative with equal content (a NaN equals
// nothing). Reading an alternative the value does not hold throws
// std::bad_variant_access.

#include <cstdint>
#include <string>
#include <variant>

#include "tavin/auth/secret.h"
#include "tavin/cmp/file_size.h"
#include "tavin/cmp/key_value.h"
#include "tavin/cmp/path_values.h"
#include "tavin/cmp/sensor_configuration.h"

namespace tavin::cmp {

using Property_value = std::variant<bool,                  // 0
                                    std::int32_t,          // 1
                                    std::uint32_t,         // 2
                                    double,                // 3
                                    std::string,           // 4
                                    File_path,             // 5
                                    Directory_path,        // 6
                                    Sensor_configuration,  // 7
                                    Key_value,             // 8
                                    File_size,             // 9
                                    auth::Secret>;         // 10

// Value type indices, named.
enum class Property_value_type : std::int32_t {
    Bool = 0,
    Int = 1,
    Unsigned_int = 2,
    Double = 3,
    String = 4,
    File_path = 5,
    Directory_path = 6,
    Sensor_configuration = 7,
    Key_value = 8,
    File_size = 9,
    Secret = 10,
};

inline constexpr int property_value_type_count = 11;

// The index of the alternative the value holds.
inline int value_type_of(const Property_value& value) noexcept { return static_cast<int>(value.index()); }

inline constexpr int to_index(Property_value_type type) noexcept { return static_cast<int>(type); }

} // namespace tavin::cmp
