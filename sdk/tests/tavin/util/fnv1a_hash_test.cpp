/*
 * Compares the 64-bit FNV-1a hash with known results, both at run time and in a constant
 * expression, and checks that the functor agrees with the function and that a text map finds its
 * entries by string view.
 */
#include "tavin/util/fnv1a_hash.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using tavin::util::fnv1a_64;

TEST(Fnv1aHash, MatchesPublishedVectors) {
    // Vectors of the FNV reference test suite (64-bit FNV-1a).
    const struct {
        // A std::string keeps its length, so the one-byte NUL case differs from the empty one; a C
        // string would end at that byte.
        std::string input;
        std::uint64_t expected;
    } cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"b", 0xaf63df4c8601f1a5ull},
        {"foo", 0xdcb27518fed9d577ull},
        {"foobar", 0x85944171f73967e8ull},
        {std::string(1, '\0'), 0xaf63bd4c8601b7dfull},
        {"chongo was here!\n", 0x46810940eff5f915ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(fnv1a_64(c.input), c.expected);
        EXPECT_EQ(tavin::util::Fnv1a_hash{}(c.input), static_cast<std::size_t>(c.expected));
    }
    static_assert(fnv1a_64("a") == 0xaf63dc4c8601ec8cull);
}

TEST(Fnv1aHash, HashesHighBytesAsUnsigned) {
    // A sign-extended byte would xor in 0xffffffffffffff80 instead of 0x80.
    std::uint64_t expected = tavin::util::fnv1a_64_offset_basis;
    // One step by hand for one byte: xor first, then multiply, with unsigned wrap-around modulo
    // 2^64.
    expected ^= 0x80u;
    expected *= tavin::util::fnv1a_64_prime;
    EXPECT_EQ(fnv1a_64("\x80"), expected);
}

TEST(Fnv1aHash, TextMapFindsByView) {
    auto map = tavin::util::make_fnv1a_text_map<int>();
    const auto buckets = map.bucket_count();
    EXPECT_GE(buckets, 8u);
    EXPECT_FLOAT_EQ(map.max_load_factor(), 1.0f);
    map.emplace("in", 1);
    map.emplace("out", 2);
    // Two entries in at least 8 buckets give a load of at most 0.25.
    EXPECT_EQ(map.bucket_count(), buckets);  // no growth below the load factor
    EXPECT_EQ(map.find(std::string_view("out"))->second, 2);
    EXPECT_EQ(map.find(std::string_view("missing")), map.end());
}

} // namespace
