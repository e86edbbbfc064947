/*
 * Turns the text of a leaf into a kind plus the data of that kind. The first character decides the
 * route: a square or curly opening bracket leads to the bracket reader, while other text is the
 * wildcard or plain. Text that opens with a bracket but is malformed throws; it never falls back
 * to plain. The set conversions work on the parsed result and read numbers only then.
 */
#include "tavin/cntr/generic_value.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>

#include "tavin/cntr/exception.h"

namespace tavin::cntr {
namespace {

std::vector<std::string> split_at_commas(const std::string& inner) {
    std::vector<std::string> pieces;
    // Adjacent commas are not merged and blanks stay, so "a,,b" gives "a", "" and "b".
    boost::split(pieces, inner, boost::is_any_of(","));
    return pieces;
}

Generic_value bracketed(const std::string& text, char close, Generic_value::Kind any_kind) {
    // The caller has ruled out empty text, which back() needs. "[]" and "{}" are refused as too
    // short.
    if (text.back() != close || text.size() < 3) throw Generic_value_parse_error(text);
    const std::string inner = text.substr(1, text.size() - 2);
    Generic_value result;
    if (inner == wildcard_text()) {
        result.kind = any_kind;
        return result;
    }
    auto pieces = split_at_commas(inner);
    if (close == '}') {
        result.kind = Generic_value::Kind::Set;
        result.members = std::move(pieces);
        return result;
    }
    if (pieces.size() != 2) throw Generic_value_parse_error(text);
    const auto lower = to_number(pieces[0]);
    const auto upper = to_number(pieces[1]);
    // Equal bounds are allowed: "[5,5]" holds one number, while "[5,1]" throws.
    if (!lower || !upper || *lower > *upper) throw Generic_value_parse_error(text);
    result.kind = Generic_value::Kind::Range;
    result.lower = *lower;
    result.upper = *upper;
    return result;
}

} // namespace

const std::string& wildcard_text() {
    static const std::string text = "*";
    return text;
}

std::optional<double> to_number(const std::string& text) {
    double number = 0.0;
    if (!boost::conversion::try_lexical_convert(text, number)) return std::nullopt;
    return number;
}

Generic_value parse_generic_value(const boost::property_tree::ptree& node) {
    // empty() asks about children here, not about the text.
    if (!node.empty()) throw Generic_value_parse_error(std::string());
    const std::string& text = node.data();
    if (!text.empty() && text.front() == '[') return bracketed(text, ']', Generic_value::Kind::Any_range);
    if (!text.empty() && text.front() == '{') return bracketed(text, '}', Generic_value::Kind::Any_set);
    Generic_value result;
    if (text == wildcard_text()) {
        result.kind = Generic_value::Kind::Wildcard;
    } else {
        result.value = text;
    }
    return result;
}

std::set<std::int32_t> Generic_value::to_int_set() const {
    std::set<std::int32_t> result;
    if (kind == Kind::Plain) {
        result.insert(boost::lexical_cast<std::int32_t>(value));
    } else if (kind == Kind::Set) {
        // Duplicates collapse, so "{3,1,3}" gives 1 and 3; "{1,}" throws on its empty second
        // member.
        for (const auto& member : members) result.insert(boost::lexical_cast<std::int32_t>(member));
    }
    return result;
}

std::set<std::string> Generic_value::to_string_set() const {
    if (kind == Kind::Plain) return {value};
    if (kind == Kind::Set) return {members.begin(), members.end()};
    return {};
}

} // namespace tavin::cntr
