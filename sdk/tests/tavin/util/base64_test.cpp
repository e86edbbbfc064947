/*
 * Checks Base64 encoding and decoding against known pairs, by round trips over many lengths and
 * byte values, and with malformed text. Decoding reports a failure either as a bad length or as
 * the position of the first group it cannot decode, and ok() holds when there is neither.
 */
#include "tavin/util/base64.h"

#include <cstddef>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace tavin::util {
namespace {

struct Vector {
    std::string bytes, encoded;
};

// The last entry passes its length explicitly because its first byte is zero, which would
// otherwise end the string at once. Its encoding uses both '+' and '/'.
const Vector rfc4648_vectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\x00\xff\xfe\x80", 4), "AP/+gA=="},
};

TEST(Base64, EncodesTheRfc4648Vectors) {
    for (const auto& v : rfc4648_vectors) {
        SCOPED_TRACE(v.encoded);
        EXPECT_EQ(base64_encode(v.bytes), v.encoded);
    }
}

TEST(Base64, DecodesTheRfc4648Vectors) {
    for (const auto& v : rfc4648_vectors) {
        SCOPED_TRACE(v.encoded);
        // Old content shows that decoding replaces the output instead of appending to it, even for
        // empty text.
        std::string bytes = "stale";
        const auto decoded = base64_decode(v.encoded, bytes);
        EXPECT_TRUE(decoded.ok());
        EXPECT_EQ(bytes, v.bytes);
    }
}

// Every length around the word-at-a-time paths, every byte value.
TEST(Base64, RoundTripsEveryLengthAndByte) {
    // The fixed seed makes each run use the same bytes, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t size = 0; size < 100; ++size) {
        std::string bytes(size, '\0');
        for (auto& b : bytes) b = static_cast<char>(random());
        const std::string text = base64_encode(bytes);
        ASSERT_EQ(text.size(), base64_encoded_size(size));
        std::string back;
        ASSERT_TRUE(base64_decode(text, back).ok()) << text;
        ASSERT_EQ(back, bytes) << text;
    }
    // Random bytes may miss some values, so this string holds each of the 256 once.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string back;
    ASSERT_TRUE(base64_decode(base64_encode(all), back).ok());
    EXPECT_EQ(back, all);
}

TEST(Base64, RefusesWhatIsNoBase64AndNamesTheFirstBadGroup) {
    const std::string long_prefix = "Zm9vYmFyZm9vYmFyZm9vYmFy";  // six groups
    // bad_group is the offset of the group's first character, not a count of groups: "Zm9v-_9v"
    // fails in its second group and gives 4. With the 24-character prefix and one good group the
    // offset is 28, with four good groups 40. A length that is no multiple of four is reported
    // without a group. "Zm9=" is accepted although the bits dropped from its last digit are not
    // zero.
    struct {
        std::string text;
        bool bad_length;
        std::size_t bad_group;
    } cases[] = {
        {"Zg", true, Base64_decoded::none},
        {"Zm9vY", true, Base64_decoded::none},
        {"Zm9v\n", true, Base64_decoded::none},
        {"Zm*v", false, 0},
        {"Zm9v Zm9", false, 4},
        {"Zg==Zm9v", false, 0},  // padding before the end
        {"Zm9=", false, Base64_decoded::none},
        {"Z===", false, 0},
        {"====", false, 0},
        {"Zm=v", false, 0},
        {"Zm9v-_9v", false, 4},  // the URL-safe alphabet is another one
        {long_prefix + "Zm9v\xff" + "m9vZm9v", false, 28},
        {long_prefix + "Zm9vZm9vZm9v" + "Zm9v" + "Zm9$", false, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string bytes;
        const auto decoded = base64_decode(c.text, bytes);
        EXPECT_EQ(decoded.bad_length, c.bad_length);
        EXPECT_EQ(decoded.bad_group, c.bad_group);
        EXPECT_EQ(decoded.ok(), !c.bad_length && c.bad_group == Base64_decoded::none);
    }
}

} // namespace
} // namespace tavin::util
