/*
 * These tests fix the text form in which property values are stored, in both directions. A value
 * is written to text without its type, so reading takes the type as a second argument, and the
 * same text can mean different values. One table covers round trips, one covers looser texts that
 * are accepted but not written that way, and one covers refusals with their exact message. The
 * remaining tests deal with NaN, wrong part counts and sensor names that change on the way back,
 * which do not fit those tables.
 */
#include "tavin/cmp/storage_string.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tavin/cmp/exception.h"
#include "tavin/cmp/property_value_type.h"

namespace tavin::cmp {
namespace {

using T = Property_value_type;

// Used for failure messages only. Writing a value can itself throw, for instance for a key/value
// entry with a comma in it, and that exception would hide the mismatch being reported.
std::string printable(const Property_value& value) {
    try {
        return to_storage_string(value);
    } catch (...) {
        return "<unwritable>";
    }
}

TEST(PropertyValueType, TableOfKeysAndDisplayNames) {
    // The row position is the enumerator's number: Bool is 0 and Secret is 10. The loop checks
    // this for each row, so inserting or reordering a type breaks the test.
    const std::pair<const char*, const char*> rows[] = {
        {"Bool", "Boolean"},
        {"Int", "Integer Number"},
        {"Unsigned_int", "Unsigned Integer Number"},
        {"Double", "Double Precision Floating Point Number"},
        {"String", "Character String"},
        {"File_path", "File Path"},
        {"Directory_path", "Directory Path"},
        {"Sensor_configuration", "Sensor Configuration"},
        {"Key_value", "Key Value"},
        {"File_size", "File Size"},
        {"Secret", "Secret String"},
    };
    const auto& table = Enum_info<T>::instance();
    ASSERT_EQ(table.values().size(), std::size(rows));
    int index = 0;
    for (const T type : table.values()) {
        EXPECT_EQ(static_cast<int>(type), index);
        EXPECT_EQ(table.to_storage_string(type), rows[index].first);
        EXPECT_EQ(table.display_name(type).text, rows[index].second);
        EXPECT_EQ(table.description(type).text, "");
        EXPECT_EQ(table.from_storage_string(rows[index].first), type);
        ++index;
    }
    // Eleven rows use the indices 0 to 10, so 11 is the first one outside the table.
    EXPECT_THROW(property_value_type_display_name(11), std::out_of_range);
}

// Written forms, and each reads back as the same value.
TEST(StorageString, WritesEveryTypeAndReadsItBack) {
    const double inf = std::numeric_limits<double>::infinity();
    // Doubles are written with up to 17 significant digits, enough to read back the same number,
    // which is why 0.1 becomes 0.10000000000000001 while 0.5 stays short. A sensor configuration
    // is not written in member order: {1, "temp", {3, 4}, 2} puts its last member second and the
    // list at the end, giving "1,2,temp,3,4".
    const struct {
        Property_value value;
        std::string text;
    } cases[] = {
        {true, "1"},
        {false, "0"},
        {std::int32_t{7}, "7"},
        {std::int32_t{-5}, "-5"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {std::uint32_t{0}, "0"},
        {std::numeric_limits<std::uint32_t>::max(), "4294967295"},
        {0.5, "0.5"},
        {2.0, "2"},
        {0.1, "0.10000000000000001"},
        {1e20, "1e+20"},
        {-0.0, "-0"},
        {4.9406564584124654e-324, "4.9406564584124654e-324"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::string("a, b "), "a, b "},
        {std::string(), ""},
        {File_path("/data/rec 1/x.dat"), "/data/rec 1/x.dat"},
        {Directory_path("/data/rec 1"), "/data/rec 1"},
        {Sensor_configuration{1, "temp", {3, 4}, 2}, "1,2,temp,3,4"},
        {Sensor_configuration{-1, "n", {}, -2147483647 - 1}, "-1,-2147483648,n"},
        {Key_value{"Default Button Map", "", ""}, "Default Button Map,,"},
        {Key_value{"map", "1", "zoom in"}, "map,1,zoom in"},
        {File_size(1073741824), "1073741824"},
        {File_size(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {auth::Secret("p@ss,word "), "p@ss,word "},
        {auth::Secret(""), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_storage_string(c.value), c.text);
        // The type comes from the original value because the text cannot tell it: "0" is written
        // both for false and for an unsigned zero.
        const auto read = from_storage_string(c.text, value_type_of(c.value));
        // Negative zero compares equal to zero, so for that row only the text check above would
        // notice a lost sign.
        EXPECT_EQ(read, c.value) << printable(read);
    }
}

TEST(StorageString, NanWritesAndReadsWithItsSign) {
    // NaN is not equal to itself, so it cannot go in the round-trip table. It is checked with
    // isnan and the sign bit instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(to_storage_string(nan), "nan");
    EXPECT_EQ(to_storage_string(-nan), "-nan");
    for (const char* text : {"nan", "NaN", "-nan", "+NAN", "nan(0x1)", "nan()", "-nan(any text)"}) {
        SCOPED_TRACE(text);
        const auto value = std::get<double>(from_storage_string(text, T::Double));
        EXPECT_TRUE(std::isnan(value));
        // Only a leading minus sets the sign bit. Letter case, a plus sign and any text in
        // parentheses make no difference to the result.
        EXPECT_EQ(std::signbit(value), text[0] == '-');
    }
}

TEST(StorageString, AcceptedTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    // Wrapping also applies outside the plain unsigned type: "-1" as a file size gives the largest
    // 64-bit value, and "-1" in a sensor's list gives 4294967295. In the two leading sensor
    // numbers, 4294967297 is 2^32 + 1, so its low 32 bits leave 1. A double too small to
    // represent, such as 1e-400, becomes 0 and is accepted.
    const struct {
        std::string text;
        T type;
        Property_value value;
    } cases[] = {
        // Booleans: the last character gives the value, zeros before it,
        // and a sign only in front ("-" only for 0).
        {"+1", T::Bool, true},
        {"001", T::Bool, true},
        {"-0", T::Bool, false},
        {"+0", T::Bool, false},
        {"000", T::Bool, false},
        {"-000", T::Bool, false},
        {"+7", T::Int, std::int32_t{7}},
        {"-0", T::Int, std::int32_t{0}},
        {"007", T::Int, std::int32_t{7}},
        {"-2147483648", T::Int, std::numeric_limits<std::int32_t>::min()},
        // Unsigned values read from negative texts wrap modulo 2^32: stored
        // files hold "-1" for the largest value.
        {"-1", T::Unsigned_int, std::numeric_limits<std::uint32_t>::max()},
        {"-4294967295", T::Unsigned_int, std::uint32_t{1}},
        {"+12", T::Unsigned_int, std::uint32_t{12}},
        {"INF", T::Double, inf},
        {"-Infinity", T::Double, -inf},
        {"+inf", T::Double, inf},
        {".5", T::Double, 0.5},
        {"5.", T::Double, 5.0},
        {"+2.5e-3", T::Double, 2.5e-3},
        {"1E5", T::Double, 1e5},
        {"1e-400", T::Double, 0.0},
        {"-1", T::File_size, File_size(std::numeric_limits<std::uint64_t>::max())},
        {"+0", T::File_size, File_size(0)},
        {" any\ttext ", T::String, std::string(" any\ttext ")},
        {"", T::Secret, auth::Secret("")},
        // Sensor configurations: trimmed, adjacent separators merged, the two
        // numbers keep the low 32 bits of a 64-bit read.
        {"  1,2,temp  ", T::Sensor_configuration, Sensor_configuration{1, "temp", {}, 2}},
        {"1,2,temp,,4", T::Sensor_configuration, Sensor_configuration{1, "temp", {4}, 2}},
        {"-1,4294967297,x", T::Sensor_configuration, Sensor_configuration{-1, "x", {}, 1}},
        {"1,2,x,-1", T::Sensor_configuration, Sensor_configuration{1, "x", {4294967295u}, 2}},
        {"1,2,", T::Sensor_configuration, Sensor_configuration{1, "", {}, 2}},
        // Key/value texts: trimmed as a whole, inner blanks kept.
        {" a , b ,c ", T::Key_value, Key_value{"a ", " b ", "c"}},
        {",,", T::Key_value, Key_value{"", "", ""}},
        // Outside the type indices: false.
        {"1", static_cast<T>(11), false},
        {"1", static_cast<T>(-1), false},
    };
    for (const auto& c : cases) {
        // The type is part of the trace because texts repeat across rows: "-1" is read both as an
        // unsigned number and as a file size.
        SCOPED_TRACE(c.text + " as type " + std::to_string(static_cast<int>(c.type)));
        const auto read = from_storage_string(c.text, c.type);
        EXPECT_EQ(read, c.value) << printable(read);
    }
}

TEST(StorageString, RefusedTextsNameTheType) {
    // Several rows sit just past a limit: 2147483648 is one above the largest int, and -4294967296
    // is one step beyond the negative texts that still wrap. An overflowing double, 1e400, is
    // refused although the underflowing 1e-400 is accepted. "1,2,temp," fails on the empty part
    // after the name, whereas "1,2," passes with an empty name.
    const struct {
        std::string text;
        T type;
        const char* type_name;
    } cases[] = {
        {"true", T::Bool, "Boolean"},
        {"false", T::Bool, "Boolean"},
        {"-1", T::Bool, "Boolean"},
        {" 1", T::Bool, "Boolean"},
        {"", T::Bool, "Boolean"},
        {"2", T::Bool, "Boolean"},
        {"10", T::Bool, "Boolean"},
        {"0+1", T::Bool, "Boolean"},
        {"+", T::Bool, "Boolean"},
        {"2147483648", T::Int, "Integer Number"},
        {"-2147483649", T::Int, "Integer Number"},
        {"7 ", T::Int, "Integer Number"},
        {"abc", T::Int, "Integer Number"},
        {"", T::Int, "Integer Number"},
        {"-", T::Int, "Integer Number"},
        {"1.0", T::Int, "Integer Number"},
        {"99999999999999999999999", T::Int, "Integer Number"},
        {"4294967296", T::Unsigned_int, "Unsigned Integer Number"},
        {"-4294967296", T::Unsigned_int, "Unsigned Integer Number"},
        {"0x10", T::Unsigned_int, "Unsigned Integer Number"},
        {"1e", T::Double, "Double Precision Floating Point Number"},
        {"1.5e+", T::Double, "Double Precision Floating Point Number"},
        {"1-", T::Double, "Double Precision Floating Point Number"},
        {"", T::Double, "Double Precision Floating Point Number"},
        {" 1", T::Double, "Double Precision Floating Point Number"},
        {"1 ", T::Double, "Double Precision Floating Point Number"},
        {"1,5", T::Double, "Double Precision Floating Point Number"},
        {".", T::Double, "Double Precision Floating Point Number"},
        {"0x1p3", T::Double, "Double Precision Floating Point Number"},
        {"1e400", T::Double, "Double Precision Floating Point Number"},
        {"infin", T::Double, "Double Precision Floating Point Number"},
        {"nanx", T::Double, "Double Precision Floating Point Number"},
        {"nan(x)y", T::Double, "Double Precision Floating Point Number"},
        {"18446744073709551616", T::File_size, "File Size"},
        {"1 KB", T::File_size, "File Size"},
        {"1,2,temp,", T::Sensor_configuration, "Sensor Configuration"},
        {",1,2,temp", T::Sensor_configuration, "Sensor Configuration"},
        {"1,2,temp,x", T::Sensor_configuration, "Sensor Configuration"},
        {"1,2,temp,4294967296", T::Sensor_configuration, "Sensor Configuration"},
        {"a,2,temp", T::Sensor_configuration, "Sensor Configuration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        // The exception is caught by hand so that its whole message can be compared. It quotes the
        // refused text unchanged and names the type by its display name, not by its key. An
        // exception of another type is not caught here and fails the test.
        try {
            const auto value = from_storage_string(c.text, c.type);
            ADD_FAILURE() << "read " << printable(value);
        } catch (const Bad_property_value_storage_string& e) {
            EXPECT_EQ(e.what(), "tavin::cmp: \"" + c.text + "\" is not a valid representation of a " +
                                    c.type_name + " property value.");
        }
    }
}

TEST(StorageString, PartCountErrors) {
    // A sensor configuration needs at least three parts, and too few give a different exception
    // from a part that cannot be read. Code that handles bad stored texts has to expect both.
    EXPECT_THROW(from_storage_string("1,2", T::Sensor_configuration), std::out_of_range);
    EXPECT_THROW(from_storage_string("", T::Sensor_configuration), std::out_of_range);
    // A key/value text needs exactly three parts, so exactly two commas; ",," is enough, while an
    // empty text has only one part.
    EXPECT_THROW(from_storage_string("a,b", T::Key_value), Bad_property_value);
    EXPECT_THROW(from_storage_string("a,b,c,d", T::Key_value), Bad_property_value);
    EXPECT_THROW(from_storage_string("", T::Key_value), Bad_property_value);
    // There is no escaping for commas. One inside a member would add a fourth part and make the
    // text unreadable, so writing refuses it in each of the three members.
    for (const auto& entry : {Key_value{"a,b", "", ""}, Key_value{"a", ",", ""}, Key_value{"a", "", "c,"}}) {
        EXPECT_THROW(to_storage_string(entry), Bad_property_value);
    }
}

// A sensor name is written unchecked, so one with a comma or an empty one
// does not survive the round trip; stored files have these forms.
TEST(StorageString, SensorNamesAreWrittenUnchecked) {
    const Sensor_configuration comma{1, "a,5", {}, 2};
    EXPECT_EQ(to_storage_string(comma), "1,2,a,5");
    // On reading, the third part is the name and whatever follows goes to the list. The name "a,5"
    // therefore comes back as the name "a" and a list holding 5.
    EXPECT_EQ(from_storage_string("1,2,a,5", T::Sensor_configuration),
              Property_value(Sensor_configuration{1, "a", {5}, 2}));

    const Sensor_configuration empty_name{1, "", {7}, 2};
    EXPECT_EQ(to_storage_string(empty_name), "1,2,,7");
    // Adjacent commas count as one separator, so "1,2,,7" has the parts 1, 2 and 7. The 7 moves
    // into the name's place and the list ends up empty.
    EXPECT_EQ(from_storage_string("1,2,,7", T::Sensor_configuration),
              Property_value(Sensor_configuration{1, "7", {}, 2}));
}

} // namespace
} // namespace tavin::cmp
