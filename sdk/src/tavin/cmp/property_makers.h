#pragma once
// Makers of the properties that the framework and components share: plain
// text properties, choices from a list of texts, and choices from an
// enumeration table (the property stores the storage key).

#include <memory>
#include <string>

#include "tavin/cmp/exception.h"
#include "tavin/cmp/property.h"
#include "tavin/core/enum_info.h"

namespace tavin::cmp {

// A single text property with the default, without range or allowed values.
std::unique_ptr<Property> make_string_property(Text display_name, Text description, std::string default_value);

// A single text property offering the allowed values; a default they do not
// hold throws Bad_property_value, an empty list Bad_property_value_list.
std::unique_ptr<Property> make_property(Text display_name, Text description, std::string default_value,
                                        Property_value_list allowed_values);
// The same, shared.
std::shared_ptr<Property> make_choice_property(Text display_name, Text description, std::string default_value,
                                               Property_value_list allowed_values);

// A choice of every row of the enumeration's table in ascending value
// order (value = storage key, with the row's display name and
// description), defaulting to the storage key of the given value. An empty
// table throws Bad_property_value_list; a value outside the table throws
// std::out_of_range.
template <typename E>
std::unique_ptr<Property> make_enum_property(Text display_name, Text description, E default_value) {
    const auto& table = Enum_info<E>::instance();
    Property_value_list allowed_values;
    for (const E value : table.values()) {
        allowed_values.add(table.to_storage_string(value), table.display_name(value), table.description(value));
    }
    if (allowed_values.empty()) throw_bad_property_value_list();
    return make_property(std::move(display_name), std::move(description), table.to_storage_string(default_value),
                         std::move(allowed_values));
}

} // namespace tavin::cmp
