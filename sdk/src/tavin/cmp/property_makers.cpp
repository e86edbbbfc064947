#include "tavin/cmp/property_makers.h"

namespace tavin::cmp {

std::unique_ptr<Property> make_string_property(Text display_name, Text description, std::string default_value) {
    return std::make_unique<Property>(std::move(display_name), std::move(description),
                                      Property_value(std::move(default_value)), Property_range(), Property_id_set{});
}

std::unique_ptr<Property> make_property(Text display_name, Text description, std::string default_value,
                                        Property_value_list allowed_values) {
    if (allowed_values.empty()) throw_bad_property_value_list();
    return std::make_unique<Property>(std::move(display_name), std::move(description),
                                      Property_value(std::move(default_value)), std::move(allowed_values),
                                      Property_id_set{});
}

std::shared_ptr<Property> make_choice_property(Text display_name, Text description, std::string default_value,
                                               Property_value_list allowed_values) {
    return make_property(std::move(display_name), std::move(description), std::move(default_value),
                         std::move(allowed_values));
}

} // namespace tavin::cmp
