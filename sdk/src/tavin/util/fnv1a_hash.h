#pragma once
// 64-bit FNV-1a hashing of texts, and the text-keyed hash map the scheduler
// engine keeps its name lookups in (component instance ids, pipe names,
// output pipe names).
//
// FNV-1a: start from the offset basis 14695981039346656037, then for each
// byte xor it in and multiply by the prime 1099511628211 (modulo 2^64).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavin::util {

inline constexpr std::uint64_t fnv1a_64_offset_basis = 14695981039346656037ull;
inline constexpr std::uint64_t fnv1a_64_prime = 1099511628211ull;

// The 64-bit FNV-1a hash of the bytes of a text.
constexpr std::uint64_t fnv1a_64(std::string_view bytes) noexcept {
    std::uint64_t hash = fnv1a_64_offset_basis;
    for (const char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= fnv1a_64_prime;
    }
    return hash;
}

// Hash functor over texts; transparent, so a map keyed by std::string can
// be searched with a std::string_view without a copy.
struct Fnv1a_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const noexcept {
        return static_cast<std::size_t>(fnv1a_64(bytes));
    }
};

// A hash map from text to Value hashed with FNV-1a.
template <typename Value>
using Fnv1a_text_map = std::unordered_map<std::string, Value, Fnv1a_hash, std::equal_to<>>;

// An empty Fnv1a_text_map with at least 8 buckets and a maximum load
// factor of 1.0: the bucket policy of every name lookup of an engine and of
// the published outputs. 1.0 is every unordered map's initial maximum load
// factor; setting it again would reset the map's growth threshold, and the
// first insertion would grow the map.
template <typename Value>
Fnv1a_text_map<Value> make_fnv1a_text_map() {
    return Fnv1a_text_map<Value>(8);
}

} // namespace tavin::util
