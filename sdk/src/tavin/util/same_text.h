#pragma once
// tavin::util::same_text: whether two texts are equal, for the short names
// that message paths compare per message (pipe names, grabber and stream
// names). Up to 16 characters it compares the first and the last word of
// the text (overlapping when the size falls between words) instead of
// calling memcmp; longer texts go to memcmp.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavin::util {
namespace detail {

template <typename Word>
inline Word load_word(const char* at) noexcept {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

} // namespace detail

inline bool same_text(std::string_view a, std::string_view b) noexcept {
    using detail::load_word;
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    if (size > 16) return std::memcmp(p, q, size) == 0;
    if (size >= 8)
        return load_word<std::uint64_t>(p) == load_word<std::uint64_t>(q) &&
               load_word<std::uint64_t>(p + size - 8) == load_word<std::uint64_t>(q + size - 8);
    if (size >= 4)
        return load_word<std::uint32_t>(p) == load_word<std::uint32_t>(q) &&
               load_word<std::uint32_t>(p + size - 4) == load_word<std::uint32_t>(q + size - 4);
    return size == 0 || (p[0] == q[0] && p[size / 2] == q[size / 2] && p[size - 1] == q[size - 1]);
}

} // namespace tavin::util
