#pragma once
// tavin::Key_value: a key and a value written as one word, the key, a colon
// and the value ("rate:25"). Program options use it for lists of extra
// settings.

#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "tavin/core/exception.h"

namespace tavin {

// The separator, ":".
const std::string& key_value_separator();

// Joins key and value with the separator. Throws Invalid_key_string when the
// key holds the separator, else Invalid_value_string when the value does.
std::string make_key_value_string(const std::string& key, const std::string& value);

// Cuts a text at every separator, keeping empty parts ("a::b" gives three).
std::vector<std::string> split_key_value_string(const std::string& text);

template <typename K = std::string, typename V = std::string>
struct Key_value {
    K key{};
    V value{};
};

template <typename K, typename V>
std::ostream& operator<<(std::ostream& out, const Key_value<K, V>& key_value) {
    std::ostringstream key;
    key << key_value.key;
    std::ostringstream value;
    value << key_value.value;
    return out << make_key_value_string(key.str(), value.str());
}

namespace detail {

// Reads a whole part through the type's input operator; a std::string gets
// the part as it is, and an empty part leaves the default value. False when
// the part is not one whole value of the type ("x" or "7x" for an int).
template <typename T>
bool read_key_value_part(const std::string& part, T& target) {
    if constexpr (std::is_same_v<T, std::string>) {
        target = part;
    } else {
        target = T{};
        if (part.empty()) return true;
        std::istringstream in(part);
        if (!(in >> target)) return false;
        in >> std::ws;
        if (!in.eof()) return false;
    }
    return true;
}

} // namespace detail

// Reads one whitespace-delimited word; a word without exactly one separator,
// or with a part that is no value of its type, throws
// Invalid_key_value_string carrying the word.
template <typename K, typename V>
std::istream& operator>>(std::istream& in, Key_value<K, V>& key_value) {
    std::string word;
    if (!(in >> word)) return in;
    const std::vector<std::string> parts = split_key_value_string(word);
    if (parts.size() != 2) throw Invalid_key_value_string(word);
    if (!detail::read_key_value_part(parts[0], key_value.key) ||
        !detail::read_key_value_part(parts[1], key_value.value))
        throw Invalid_key_value_string(word);
    return in;
}

} // namespace tavin
