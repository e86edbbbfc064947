#pragma once
// The "stream_index" property: the information stream identifiers attached
// to output messages, written as one text with "," between them.

#include <string>
#include <vector>

#include "tavin/cmp/property_access.h"
#include "tavin/cmp/property_owner.h"

namespace tavin::cmp {

const std::string& stream_index_property_id();  // "stream_index"

struct Stream_index_list {
    // Split at every ",", empty parts and blanks kept.
    explicit Stream_index_list(std::string text = "1");

    std::string text;
    std::vector<std::string> parts;
};

// Adds the single text property "stream_index" with the default text; an id
// already present throws cntr::Map_insertion_failure.
void add_stream_index_property(const std::string& default_text, Property_owner& owner);
// From the first value of "stream_index"; a missing property throws
// std::out_of_range.
Stream_index_list get_stream_index_list(const Property_access& access);
bool has_stream_index_property(const Property_access& access);

} // namespace tavin::cmp
