/*
 * Turns value and name pairs into a property value list, testing for emptiness once the loop has
 * added the pairs.
 */
#include "tavin/cmp/msg/named_choice_value_list.h"

#include "tavin/cmp/exception.h"

namespace tavin::cmp::msg {

Property_value_list make_named_choice_value_list(const std::vector<std::pair<std::string, Text>>& values) {
    Property_value_list list;
    for (const auto& [value, name] : values) list.add(value, name, name);
    if (list.empty()) throw_bad_property_value_list();
    return list;
}

} // namespace tavin::cmp::msg
