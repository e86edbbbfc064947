#pragma once
// A labelled mapping entry of a property value list: `name` labels the
// entry, `key` maps to `value`. (Not the two-part key/value word of the
// program options.)

#include <string>

namespace tavin::cmp {

struct Key_value {
    std::string name;
    std::string key;
    std::string value;

    friend bool operator==(const Key_value&, const Key_value&) = default;
};

} // namespace tavin::cmp
