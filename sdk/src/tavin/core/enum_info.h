#pragma once
// tavin::Enum_info: the table of an enumeration that reaches users, files or
// the command line. For each value it holds a storage key (the word written
// to configuration files, program options and streams), a display name and a
// description.
//
// Declaring a table-backed enumeration E:
//   enum class E : std::int32_t { ... };
//   template <> const Enum_info<E>& Enum_info<E>::instance();   // in the header
//   std::ostream& operator<<(std::ostream&, E);                  // write_enum
//   std::istream& operator>>(std::istream&, E&);                 // read_enum
// and in the .cpp the instance() specialisation builds the table once in a
// function-local static, adding the rows in order.

#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>

#include "tavin/core/bijection.h"
#include "tavin/core/exception.h"
#include "tavin/core/text.h"

namespace tavin {

template <typename E>
class Enum_info {
public:
    // The table of E, built on the first call. Defined once per enumeration.
    static const Enum_info& instance();

    // Adds one row; used only while the table is built. A duplicate value
    // throws First_already_present, a duplicate key Second_already_present.
    void add(E value, const std::string& storage_key, Text display_name, Text description) {
        storage_keys_.insert(value, storage_key);
        values_.insert(value);
        display_names_.insert_or_assign(value, std::move(display_name));
        descriptions_.insert_or_assign(value, std::move(description));
    }

    // Exact, case-sensitive match of the whole key; an unknown key throws
    // Bad_enum_storage_string.
    E from_storage_string(const std::string& key) const {
        if (!storage_keys_.contains_second(key)) throw Bad_enum_storage_string(key);
        return storage_keys_.first(key);
    }

    // Lookups by value; a value not in the table throws std::out_of_range.
    const std::string& to_storage_string(E value) const { return storage_keys_.second(value); }
    const Text& display_name(E value) const { return display_names_.at(value); }
    const Text& description(E value) const { return descriptions_.at(value); }

    // Every value, in ascending order.
    const std::set<E>& values() const noexcept { return values_; }

private:
    std::set<E> values_;
    Bijection<E, std::string> storage_keys_;
    std::unordered_map<E, Text> display_names_;
    std::unordered_map<E, Text> descriptions_;
};

// Writes the storage key of a value, nothing else.
template <typename E>
std::ostream& write_enum(std::ostream& out, E value) {
    return out << Enum_info<E>::instance().to_storage_string(value);
}

// Reads one whitespace-delimited word and converts it by its storage key;
// a word that is no storage key throws Bad_enum_storage_string. A failed
// extraction leaves the stream failed and the value unchanged.
template <typename E>
std::istream& read_enum(std::istream& in, E& value) {
    std::string word;
    if (in >> word) value = Enum_info<E>::instance().from_storage_string(word);
    return in;
}

} // namespace tavin
