/*
 * Builds properties of common types without the caller spelling out ranges, dependencies or value
 * types. Single values go through make_plain, lists through make_list, and choices through
 * make_property, which needs a list of allowed values. The first two pass a default-constructed
 * range, and none of them sets dependencies. The shared variants mostly wrap the unique ones, and
 * the conversion to shared_ptr takes over ownership of the same object.
 */
#include "tavin/cmp/property_makers.h"

namespace tavin::cmp {

namespace {

// The property's value type is whichever alternative default_value holds, so each caller fixes it
// through the type of its own parameter.
std::unique_ptr<Property> make_plain(Text display_name, Text description, Property_value default_value) {
    return std::make_unique<Property>(std::move(display_name), std::move(description), std::move(default_value),
                                      Property_range(), Property_id_set{});
}

// Makes a collection property whose elements are all of type T.
template <typename T>
std::unique_ptr<Property> make_list(Text display_name, Text description, std::vector<T> default_values) {
    // The move iterators convert each element into a Property_value by moving from it, which
    // leaves default_values with moved-from elements.
    Property_values values(std::make_move_iterator(default_values.begin()),
                           std::make_move_iterator(default_values.end()));
    // The value type comes from an empty T and not from the first element, so a collection that
    // starts with no values still has a definite type and refuses others later.
    return std::make_unique<Property>(std::move(display_name), std::move(description),
                                      Property_multiplicity::collection, value_type_of(Property_value(T{})), Property_range(),
                                      Property_id_set{}, std::move(values));
}

} // namespace

std::unique_ptr<Property> make_bool_property(Text display_name, Text description, bool default_value) {
    return make_plain(std::move(display_name), std::move(description), default_value);
}

std::unique_ptr<Property> make_int_property(Text display_name, Text description, std::int32_t default_value) {
    return make_plain(std::move(display_name), std::move(description), default_value);
}

// The parameter type matters: 5 passed here is stored as the unsigned alternative, so
// get_unsigned_value returns it while get_int_value throws std::bad_variant_access.
std::unique_ptr<Property> make_unsigned_property(Text display_name, Text description, std::uint32_t default_value) {
    return make_plain(std::move(display_name), std::move(description), default_value);
}

std::unique_ptr<Property> make_double_property(Text display_name, Text description, double default_value) {
    return make_plain(std::move(display_name), std::move(description), default_value);
}

// The default is held as the std::string alternative, the one get_string_value reads.
std::unique_ptr<Property> make_string_property(Text display_name, Text description, std::string default_value) {
    return make_plain(std::move(display_name), std::move(description), std::move(default_value));
}

std::unique_ptr<Property> make_key_value_list_property(Text display_name, Text description,
                                                       std::vector<Key_value> default_values) {
    return make_list(std::move(display_name), std::move(description), std::move(default_values));
}

std::shared_ptr<Property> make_shared_bool_property(Text display_name, Text description, bool default_value) {
    return make_bool_property(std::move(display_name), std::move(description), default_value);
}

std::shared_ptr<Property> make_shared_unsigned_property(Text display_name, Text description,
                                                        std::uint32_t default_value) {
    return make_unsigned_property(std::move(display_name), std::move(description), default_value);
}

std::shared_ptr<Property> make_shared_double_property(Text display_name, Text description, double default_value) {
    return make_double_property(std::move(display_name), std::move(description), default_value);
}

std::shared_ptr<Property> make_shared_file_size_property(Text display_name, Text description,
                                                         File_size default_value) {
    // Calls make_plain directly with a File_size, so the property keeps that type and does not
    // become a plain number.
    return make_plain(std::move(display_name), std::move(description), default_value);
}

std::shared_ptr<Property> make_shared_directory_path_list_property(Text display_name, Text description,
                                                                   std::vector<Directory_path> default_values) {
    // T is deduced as Directory_path, so each element is stored under that type and not as a plain
    // string.
    return make_list(std::move(display_name), std::move(description), std::move(default_values));
}

Property_value_list make_property_value_list(const std::vector<std::string>& values) {
    Property_value_list list;
    // Each string serves as value, display name and description alike: "fast" gives an entry with
    // "fast" in all three places.
    for (const auto& value : values) list.add(value, Text(value), Text(value));
    // Empty input is refused here, so the caller gets the error when making the list and not later
    // when building a property from it.
    if (list.empty()) throw_bad_property_value_list();
    return list;
}

std::unique_ptr<Property> make_property(Text display_name, Text description, std::string default_value,
                                        Property_value_list allowed_values) {
    // Tested before anything is moved. The default must also be one of the allowed values: with
    // "a" and "b" allowed, a default of "c" makes the Property constructor throw
    // Bad_property_value.
    if (allowed_values.empty()) throw_bad_property_value_list();
    return std::make_unique<Property>(std::move(display_name), std::move(description),
                                      Property_value(std::move(default_value)), std::move(allowed_values),
                                      Property_id_set{});
}

// Has the same checks and exceptions as make_property and differs only in returning shared
// ownership.
std::shared_ptr<Property> make_choice_property(Text display_name, Text description, std::string default_value,
                                               Property_value_list allowed_values) {
    return make_property(std::move(display_name), std::move(description), std::move(default_value),
                         std::move(allowed_values));
}

} // namespace tavin::cmp
