/*
 * Checks reading and writing of a key and a value joined by one colon. Reading takes a single
 * blank-delimited word, splits it at its colon and converts each part to its type; a word with no
 * colon or several, or a part that does not convert, throws Invalid_key_value_string. Writing
 * refuses parts that contain a colon, since the result could not be read back.
 */
#include "tavin/core/key_value.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace tavin {
namespace {

TEST(KeyValue, ReadsOneWord) {
    struct {
        const char* in;
        const char* key;
        const char* value;
    } cases[] = {
        {"rate:25", "rate", "25"},
        {"rate:", "rate", ""},
        {":", "", ""},
        {":x", "", "x"},
        {"  k:v more", "k", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::istringstream in(c.in);
        // Filled beforehand so that an empty part must overwrite: "rate:" has to turn the value
        // "old" into "".
        Key_value<> kv{"old", "old"};
        in >> kv;
        EXPECT_EQ(kv.key, c.key);
        EXPECT_EQ(kv.value, c.value);
    }
    std::istringstream in("k:v rest");
    Key_value<> kv;
    in >> kv;
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "rest");
}

TEST(KeyValue, RefusesWordsWithoutExactlyOneColon) {
    for (const char* word : {"rate", "a:b:c", "a::b", "::"}) {
        SCOPED_TRACE(word);
        std::istringstream in(word);
        Key_value<> kv;
        try {
            in >> kv;
            // Unlike FAIL(), this does not return from the test, so the remaining words are still
            // tried.
            ADD_FAILURE() << "no exception";
        } catch (const Invalid_key_value_string& e) {
            EXPECT_EQ(std::string(e.what()), std::string("tavin: Invalid key value string: '") + word + "'.");
        }
    }
}

TEST(KeyValue, ReadsOtherTypesThroughTheirOperators) {
    std::istringstream in("7:2.5");
    Key_value<int, double> kv;
    in >> kv;
    EXPECT_EQ(kv.key, 7);
    EXPECT_DOUBLE_EQ(kv.value, 2.5);
}

TEST(KeyValue, RefusesPartsThatAreNoValueOfTheirType) {
    // The last two words begin with a valid number, 7 and 2.5, but leave "x" and ".1" over; a part
    // must convert completely.
    for (const char* word : {"x:2.5", "7:abc", "7x:2.5", "7:2.5.1"}) {
        SCOPED_TRACE(word);
        std::istringstream in(word);
        Key_value<int, double> kv;
        EXPECT_THROW(in >> kv, Invalid_key_value_string);
    }
    std::istringstream in(":");
    // Nonzero start values show that an empty part resets its field to zero instead of leaving it
    // alone or throwing.
    Key_value<int, double> kv{3, 1.5};
    in >> kv;
    EXPECT_EQ(kv.key, 0);
    EXPECT_DOUBLE_EQ(kv.value, 0.0);
}

TEST(KeyValue, WritesKeyColonValue) {
    std::ostringstream out;
    out << Key_value<std::string, int>{"rate", 25};
    EXPECT_EQ(out.str(), "rate:25");

    std::ostringstream bad;
    EXPECT_THROW(bad << (Key_value<>{"a:b", "c"}), Invalid_key_string);
    EXPECT_THROW(bad << (Key_value<>{"a", "b:c"}), Invalid_value_string);
    // The key is tested first.
    try {
        bad << Key_value<>{"a:", ":b"};
        FAIL() << "no exception";
    } catch (const Invalid_key_string& e) {
        EXPECT_STREQ(e.what(), "tavin: Invalid key string: 'a:'.");
    }
    // Both parts are tested before output begins, so three refused writes leave no half-written
    // pair.
    EXPECT_EQ(bad.str(), "");
}

} // namespace
} // namespace tavin
