#include "tavin/util/base64.h"

#include <gtest/gtest.h>

namespace tavin::util {
namespace {

TEST(Base64, EncodesTheRfc4648Vectors) {
    struct Case {
        std::string bytes, encoded;
    } cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe\x80", 4), "AP/+gA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(base64_encode(c.bytes), c.encoded);
    }
}

} // namespace
} // namespace tavin::util
