/*
 * Defines the ids of the properties shared by components and moves their values between the
 * properties, a value map and a Common_values record. A component first adds the properties with
 * the record's values as defaults and later reads them back to refresh the record. The record is a
 * copy: changing a property does not alter it until read_common_values runs again.
 */
#include "tavin/cmp/common_properties.h"

#include "tavin/cmp/property_makers.h"

namespace tavin::cmp {

// A function-local static is built on first use, so the id is ready even when another static
// initializer asks for it, and the returned reference stays valid between calls.
const std::string& instance_id_property_id() {
    static const std::string id = "instance_id";
    return id;
}

const std::string& component_start_failure_handling_property_id() {
    static const std::string id = "component_start_failure_handling";
    return id;
}

const std::string& user_data_property_id() {
    static const std::string id = "user_data";
    return id;
}

const std::unordered_set<std::string>& get_common_property_ids() {
    static const std::unordered_set<std::string> ids = {
        instance_id_property_id(), component_start_failure_handling_property_id(), user_data_property_id()};
    return ids;
}

// The record must be filled before this call, because its current values become the defaults.
// Later changes to the record do not reach the properties.
void add_common_properties(const Common_values& values, Property_owner& owner) {
    owner.add_property(instance_id_property_id(),
                       make_string_property(Text::format("Instance ID"),
                                            Text::format("The identifier of this component instance within the "
                                                         "system."),
                                            values.instance_id));
    owner.add_property(component_start_failure_handling_property_id(),
                       make_enum_property(Text::format("Failure Handling"),
                                          Text::format("What to do when this component instance fails to "
                                                       "initialize or start."),
                                          values.start_failure_handling));
    owner.add_property(user_data_property_id(),
                       make_string_property(Text::format("User Data"),
                                            Text::format("Information about this component instance that is not "
                                                         "used by the system.\n\nExamples are comments, tags or "
                                                         "other metadata for externals tools."),
                                            values.user_data));
}

// The values are gathered in locals before the record is touched. If the third lookup throws, the
// first two fields still hold their old contents instead of a mixture.
void read_common_values(Common_values& values, const Property_access& access) {
    auto instance_id = get_instance_id(access);
    const auto handling = get_start_failure_handling(access);
    auto user_data = access.get_property(user_data_property_id())->get_string_value();
    values.instance_id = std::move(instance_id);
    values.start_failure_handling = handling;
    values.user_data = std::move(user_data);
}

// Follows the same order as the other overload: lookups and the enum conversion come first,
// assignments last, so a missing id or unknown key leaves the record unchanged.
void read_common_values(Common_values& values, const Property_id_to_value_map& map) {
    const auto& instance_id = map.at(instance_id_property_id()).at(0);
    const auto handling = Enum_info<Start_failure_handling>::instance().from_storage_string(
        map.at(component_start_failure_handling_property_id()).at(0));
    const auto& user_data = map.at(user_data_property_id()).at(0);
    values.instance_id = instance_id;
    values.start_failure_handling = handling;
    values.user_data = user_data;
}

std::string get_instance_id(const Property_access& access) {
    return access.get_property(instance_id_property_id())->get_string_value();
}

// Converts the stored text on each call, so an unknown key throws here too.
Start_failure_handling get_start_failure_handling(const Property_access& access) {
    return Enum_info<Start_failure_handling>::instance().from_storage_string(
        access.get_property(component_start_failure_handling_property_id())->get_string_value());
}

// Changes just the property. Component keeps using the old id in its messages and log texts until
// its next initialize refreshes the record.
void set_instance_id(Property_access& access, const std::string& instance_id) {
    access.get_property(instance_id_property_id())->set_value(0, instance_id);
}

} // namespace tavin::cmp
