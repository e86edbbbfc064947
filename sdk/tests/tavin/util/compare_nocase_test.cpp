/*
 * Checks the sign, the exact difference and the null handling of a case-blind C string comparison,
 * and its use as a map order.
 */
#include "tavin/util/compare_nocase.h"

#include <map>

#include <gtest/gtest.h>

#include "tavin/core/exception.h"

namespace tavin::util {
namespace {

int sign(int value) { return (value > 0) - (value < 0); }

TEST(CompareNocase, OrdersByFoldedSignedBytes) {
    // Folding is not limited to letters: "@" equals "`". Bytes compare as signed, so \x80 is -128
    // and sorts before 'b' (98).
    struct Case {
        const char* first;
        const char* second;
        int expected_sign;
    } cases[] = {
        {"Abc", "abc", 0},    {"abc", "abd", -1}, {"ab", "abc", -1},  {"abc", "ab", 1},
        {"ab", "ab ", -1},    {"", "", 0},        {"", "a", -1},      {"H264", "h264", 0},
        {"@", "`", 0},        {"[", "{", 0},      {"a\x80", "ab", -1}, {"Z", "a", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " vs " + c.second);
        EXPECT_EQ(sign(compare_nocase(c.first, c.second)), c.expected_sign);
    }
    EXPECT_EQ(compare_nocase("abc", "abd"), 'c' - 'd');
    EXPECT_THROW(compare_nocase(nullptr, "a"), Invalid_pointer);
}

// The keys are pointers, so a lookup through another literal succeeds only because the comparator
// reads the characters.
TEST(CompareNocase, KeysAMapWithoutRegardToCase) {
    std::map<const char*, int, Less_nocase> names{{"MJPEG", 1}, {"h264", 2}};
    EXPECT_EQ(names.at("mjpeg"), 1);
    EXPECT_EQ(names.at("H264"), 2);
}

} // namespace
} // namespace tavin::util
