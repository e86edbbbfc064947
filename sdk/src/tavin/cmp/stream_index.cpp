/*
 * Registers one text property on an owner and later reads it back as a list of identifiers. The
 * adding, reading and testing functions share one id function, so they refer to the same key.
 */
#include "tavin/cmp/stream_index.h"

#include "tavin/cmp/property_makers.h"

namespace tavin::cmp {

const std::string& stream_index_property_id() {
    static const std::string id = "stream_index";
    return id;
}

// The loop runs over the member, since the parameter has been moved from. Starting with one part
// means that "1,,2" gives three parts, the middle one empty, and that an empty text gives a single
// empty part.
Stream_index_list::Stream_index_list(std::string text_) : text(std::move(text_)), parts(1) {
    for (const char c : text) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
}

void add_stream_index_property(const std::string& default_text, Property_owner& owner) {
    owner.add_property(stream_index_property_id(),
                       make_string_property(Text::format("Stream Index"),
                                            Text::format("The information stream identifier to attach to output "
                                                         "messages.\nSpecify multiple stream indices by separating "
                                                         "them with a comma. E.g., '1,2,3'."),
                                            default_text));
}

Stream_index_list get_stream_index_list(const Property_access& access) {
    return Stream_index_list(access.get_property(stream_index_property_id())->get_string_value());
}

bool has_stream_index_property(const Property_access& access) {
    return access.find_property(stream_index_property_id()) != nullptr;
}

} // namespace tavin::cmp
