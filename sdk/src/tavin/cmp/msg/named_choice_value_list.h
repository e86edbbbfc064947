#pragma once
// Allowed values of a choice property from pairs of a value text and a
// name: the name is both display name and description of its value.

#include <string>
#include <utility>
#include <vector>

#include "tavin/cmp/property_value_list.h"
#include "tavin/core/text.h"

namespace tavin::cmp::msg {

// In the given order. An empty list, or a repeated value, throws
// Bad_property_value_list.
Property_value_list make_named_choice_value_list(const std::vector<std::pair<std::string, Text>>& values);

} // namespace tavin::cmp::msg
