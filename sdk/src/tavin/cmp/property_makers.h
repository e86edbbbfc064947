#pragma once
// Makers of the properties that the framework and components share: plain
// properties of one value type, lists, choices from a list of texts, and
// choices from an enumeration table (the property stores the storage key).
//
// A plain maker gives a property with the default as its one value, no
// range, no allowed values and no dependencies; a list maker gives a
// collection with the defaults as its values. The make_shared_ forms give
// the same property shared, for add_shared_property.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tavin/cmp/exception.h"
#include "tavin/cmp/property_fwd.h"
#include "tavin/core/enum_info.h"

namespace tavin::cmp {

std::unique_ptr<Property> make_bool_property(Text display_name, Text description, bool default_value);
std::unique_ptr<Property> make_int_property(Text display_name, Text description, std::int32_t default_value);
std::unique_ptr<Property> make_unsigned_property(Text display_name, Text description, std::uint32_t default_value);
std::unique_ptr<Property> make_double_property(Text display_name, Text description, double default_value);
std::unique_ptr<Property> make_string_property(Text display_name, Text description, std::string default_value);
std::unique_ptr<Property> make_key_value_list_property(Text display_name, Text description,
                                                       std::vector<Key_value> default_values);

std::shared_ptr<Property> make_shared_bool_property(Text display_name, Text description, bool default_value);
std::shared_ptr<Property> make_shared_unsigned_property(Text display_name, Text description,
                                                        std::uint32_t default_value);
std::shared_ptr<Property> make_shared_double_property(Text display_name, Text description, double default_value);
std::shared_ptr<Property> make_shared_file_size_property(Text display_name, Text description,
                                                         File_size default_value);
std::shared_ptr<Property> make_shared_directory_path_list_property(Text display_name, Text description,
                                                                   std::vector<Directory_path> default_values);

// Allowed values made from texts, each its own display name and
// description, in the given order. An empty list, or a repeated text,
// throws Bad_property_value_list.
Property_value_list make_property_value_list(const std::vector<std::string>& values);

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
