#pragma once
// tavin::cntr::Generic_value: the reading of one leaf text of a description
// tree: a plain text, the wildcard "*", a numeric range "[a,b]", any number
// "[*]", a set of alternatives "{a,b}" or any set member "{*}". The tree
// matcher compares such values; the typed tree readers turn them into sets.
//
// A plain value; parsing and converting are thread-safe and never log.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

namespace tavin::cntr {

struct Generic_value {
    enum class Kind : int { Plain = 0, Wildcard = 1, Range = 2, Any_range = 3, Set = 4, Any_set = 5 };

    Kind kind = Kind::Plain;
    // Plain: the whole text; empty otherwise.
    std::string value;
    // Set: the members in text order, duplicates and empty members kept.
    std::vector<std::string> members;
    // Range: inclusive bounds, lower <= upper.
    double lower = 0.0;
    double upper = 0.0;

    // Plain: its value; Set: its members; otherwise empty. Each text must be
    // a whole decimal 32-bit integer with an optional sign, else
    // boost::bad_lexical_cast.
    std::set<std::int32_t> to_int_set() const;
    // Plain: its value (also when empty); Set: its members; otherwise empty.
    std::set<std::string> to_string_set() const;
};

// The wildcard text "*".
const std::string& wildcard_text();

// Reads the node's own text (never its key). Throws
// Generic_value_parse_error naming the text, or the empty text for a node
// with children.
Generic_value parse_generic_value(const boost::property_tree::ptree& node);

// The strict number reading shared by ranges and the matcher: the whole text
// is one floating-point number in the C locale ("inf" and "nan" forms
// included); blanks and a trailing sign or exponent mark are refused.
std::optional<double> to_number(const std::string& text);

} // namespace tavin::cntr
