#pragma once
// Storage strings: the one text form per value type in which property
// values leave and enter the system (pipeline files, control messages,
// plug-in value maps). They are a file format: keep every rule as it is.

#include <string>

#include "tavin/cmp/property_value.h"

namespace tavin::cmp {

// The storage string of a value. Only a Key_value can fail: a part that
// contains "," throws Bad_property_value.
std::string to_storage_string(const Property_value& value);

// Reads a value of the given type index. A text that the type's reader
// refuses throws Bad_property_value_storage_string naming the type's
// display name; a Key_value without exactly three parts throws
// Bad_property_value; a Sensor_configuration with fewer than three parts
// throws std::out_of_range. A type index outside 0..10 gives false.
Property_value from_storage_string(const std::string& text, int value_type_index);
Property_value from_storage_string(const std::string& text, Property_value_type value_type);

// The separator of the compound forms: ",".
const std::string& storage_string_separator();

} // namespace tavin::cmp
