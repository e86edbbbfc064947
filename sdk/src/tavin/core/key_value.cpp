/*
 * Joins a key and a value around one separator and cuts such text apart again; joining refuses
 * parts that hold the separator, so its result splits into exactly two.
 */
#include "tavin/core/key_value.h"

namespace tavin {

const std::string& key_value_separator() {
    static const std::string separator = ":";
    return separator;
}

std::string make_key_value_string(const std::string& key, const std::string& value) {
    const std::string& separator = key_value_separator();
    if (key.find(separator) != std::string::npos) throw Invalid_key_string(key);
    if (value.find(separator) != std::string::npos) throw Invalid_value_string(value);
    return key + separator + value;
}

std::vector<std::string> split_key_value_string(const std::string& text) {
    const std::string& separator = key_value_separator();
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    for (;;) {
        const auto end = text.find(separator, begin);
        // What follows the last separator is added even when empty: "a:" gives "a" and "", and an
        // empty text gives one empty part.
        if (end == std::string::npos) {
            parts.push_back(text.substr(begin));
            return parts;
        }
        parts.push_back(text.substr(begin, end - begin));
        begin = end + separator.size();
    }
}

} // namespace tavin
