#pragma once
// The three properties every component has ("instance_id",
// "component_start_failure_handling", "user_data") and the record that
// mirrors their values. The component base adds them before any property of
// its own, so they lead every id list.

#include <string>
#include <unordered_set>

#include "tavin/cmp/property_access.h"
#include "tavin/cmp/property_id_to_value_map.h"
#include "tavin/cmp/property_owner.h"
#include "tavin/cmp/start_failure_handling.h"

namespace tavin::cmp {

const std::string& instance_id_property_id();                       // "instance_id"
const std::string& component_start_failure_handling_property_id();  // "component_start_failure_handling"
const std::string& user_data_property_id();                         // "user_data"

// The set of the three ids; RPC endpoints hide them from clients.
const std::unordered_set<std::string>& get_common_property_ids();

struct Common_values {
    std::string instance_id;
    Start_failure_handling start_failure_handling = Start_failure_handling::Abort_starting_pipeline;
    std::string user_data;
};

// Adds the three properties, defaulting to the record's values, in the
// order instance id, failure handling, user data.
void add_common_properties(const Common_values& values, Property_owner& owner);

// Refreshes the record from the properties. A failure-handling key outside
// the table throws Bad_enum_storage_string; a missing property
// std::out_of_range.
void read_common_values(Common_values& values, const Property_access& access);
// Fills the record from the first text under each id; a missing id throws
// std::out_of_range, an unknown failure-handling key
// Bad_enum_storage_string.
void read_common_values(Common_values& values, const Property_id_to_value_map& map);

std::string get_instance_id(const Property_access& access);
Start_failure_handling get_start_failure_handling(const Property_access& access);
void set_instance_id(Property_access& access, const std::string& instance_id);

} // namespace tavin::cmp
