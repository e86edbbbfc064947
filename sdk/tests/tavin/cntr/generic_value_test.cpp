/*
 * These tests cover a small text notation for a plain value, a wildcard, a range or a set, which
 * is parsed from a property tree node into one structure with a kind. The kind tells which of the
 * other members carry a meaning. Conversions then turn plain values and sets into integer or text
 * sets, and a strict number reader is tested on its own.
 */
#include "tavin/cntr/generic_value.h"

#include <limits>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "tavin/cntr/exception.h"

namespace tavin::cntr {
namespace {

using boost::property_tree::ptree;
using Kind = Generic_value::Kind;

// Wraps the text in a node without children, the only shape that can be parsed.
Generic_value parse(const std::string& text) { return parse_generic_value(ptree(text)); }

TEST(GenericValue, ParsesEveryForm) {
    const double inf = std::numeric_limits<double>::infinity();
    // Members that do not belong to the kind keep their empty or zero defaults. Sets do not nest:
    // "{[1,2],3}" is cut at both commas into "[1", "2]" and "3". A blank before the star is enough
    // to make the text a plain value.
    struct Case {
        std::string text;
        Kind kind;
        std::string value;
        std::vector<std::string> members;
        double lower, upper;
    } cases[] = {
        {"", Kind::Plain, "", {}, 0, 0},
        {"*", Kind::Wildcard, "", {}, 0, 0},
        {"[*]", Kind::Any_range, "", {}, 0, 0},
        {"{*}", Kind::Any_set, "", {}, 0, 0},
        {" *", Kind::Plain, " *", {}, 0, 0},
        {"abc", Kind::Plain, "abc", {}, 0, 0},
        {"[1,1]", Kind::Range, "", {}, 1, 1},
        {"[-2.5,1e3]", Kind::Range, "", {}, -2.5, 1000},
        {"[-inf,inf]", Kind::Range, "", {}, -inf, inf},
        {"{a,,b}", Kind::Set, "", {"a", "", "b"}, 0, 0},
        {"{,}", Kind::Set, "", {"", ""}, 0, 0},
        {"{[1,2],3}", Kind::Set, "", {"[1", "2]", "3"}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Generic_value v = parse(c.text);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.members, c.members);
        EXPECT_EQ(v.lower, c.lower);
        EXPECT_EQ(v.upper, c.upper);
    }
}

TEST(GenericValue, RefusesMalformedTextsNamingThem) {
    // A text that opens with a bracket or brace must be complete and is never taken as a plain
    // value instead. Bounds must be in order, so [2,1] fails while [1,1] is accepted, and blanks
    // around a bound are refused.
    for (const std::string text : {"[2,1]", "[1]", "[1,2,3]", "[]", "{}", "[1, 2]", "[a,2]", "[1e,2]", "[1,2}",
                                   "{a,b]", "[ 1,2]", "[1,2+]", "["}) {
        SCOPED_TRACE(text);
        try {
            parse(text);
            ADD_FAILURE() << "accepted";
        } catch (const Generic_value_parse_error& e) {
            EXPECT_EQ(std::string(e.what()), "tavin::cntr: Generic value error: String cannot be parsed: '" + text + "'");
        }
    }
}

TEST(GenericValue, RefusesANodeWithChildrenWithAnEmptyText) {
    // The text "5" alone would parse; the child is what makes the node invalid. The message then
    // quotes an empty text, not the "5".
    ptree node("5");
    node.put("child", "x");
    try {
        parse_generic_value(node);
        ADD_FAILURE() << "accepted";
    } catch (const Generic_value_parse_error& e) {
        EXPECT_EQ(std::string(e.what()), "tavin::cntr: Generic value error: String cannot be parsed: ''");
    }
}

TEST(GenericValue, ConvertsToIntegerSets) {
    using Set = std::set<std::int32_t>;
    EXPECT_EQ(parse("{3,1,2}").to_int_set(), (Set{1, 2, 3}));
    EXPECT_EQ(parse("{+7,-7}").to_int_set(), (Set{-7, 7}));
    EXPECT_EQ(parse("-2147483648").to_int_set(), (Set{-2147483648}));
    EXPECT_EQ(parse("42").to_int_set(), (Set{42}));
    // Ranges and wildcards have no listed members and give an empty set without an exception. A
    // caller that must tell "anything" from "nothing" has to look at the kind.
    for (const std::string text : {"[1,2]", "*", "[*]", "{*}"}) EXPECT_TRUE(parse(text).to_int_set().empty()) << text;
    // One bad member fails the whole conversion. "{1,}" has an empty second member, and 2147483648
    // is one above the largest 32-bit integer.
    for (const std::string text : {"", "{1,x}", "{2147483648}", " 1", "1.0", "{1,}"}) {
        EXPECT_THROW(parse(text).to_int_set(), boost::bad_lexical_cast) << text;
    }
}

TEST(GenericValue, ConvertsToTextSets) {
    using Set = std::set<std::string>;
    EXPECT_EQ(parse("{b,a,b}").to_string_set(), (Set{"a", "b"}));
    // An empty plain value gives a set with one empty text, unlike the wildcards below, which give
    // a set with no members.
    EXPECT_EQ(parse("").to_string_set(), (Set{""}));
    EXPECT_EQ(parse("3").to_string_set(), (Set{"3"}));
    for (const std::string text : {"[1,2]", "*", "[*]", "{*}"}) EXPECT_TRUE(parse(text).to_string_set().empty()) << text;
}

TEST(GenericValue, ReadsNumbersStrictly) {
    EXPECT_EQ(to_number("25.0"), 25.0);
    EXPECT_EQ(to_number("-1e3"), -1000.0);
    // Only presence is checked, because NaN does not compare equal even to itself.
    EXPECT_TRUE(to_number("NaN").has_value());
    EXPECT_EQ(to_number("-Infinity"), -std::numeric_limits<double>::infinity());
    // The whole text has to be a number. A valid beginning such as the 1 in "1e" or "1,5" is not
    // enough, and the refusal is an empty result rather than an exception.
    for (const std::string text : {"", " 1", "1 ", "1e", "1E", "1+", "1-", "0x10", "1,5", "abc"})
        EXPECT_FALSE(to_number(text).has_value()) << text;
}

} // namespace
} // namespace tavin::cntr
