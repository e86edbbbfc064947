#include "tavin/util/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tavin::util {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value, so one lookup encodes half a
// group.
constexpr auto pairs = [] {
    std::array<char, 2 * 4096> table{};
    for (int i = 0; i < 4096; ++i) {
        table[2 * i] = alphabet[i >> 6];
        table[2 * i + 1] = alphabet[i & 63];
    }
    return table;
}();

// Value of each character; -1 for padding, -2 for anything else.
constexpr auto values = [] {
    std::array<signed char, 256> table{};
    table.fill(-2);
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    table['='] = -1;
    return table;
}();

// For the character at each position of a group, its bits already in place
// in the three output bytes as they lie in a little-endian word (first
// byte lowest); a character that is no digit sets bit 24.
constexpr std::uint32_t bad = 1u << 24;

template <int position>
constexpr auto placed = [] {
    std::array<std::uint32_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const int v = values[c];
        if (v < 0) {
            table[c] = bad;
            continue;
        }
        const auto u = static_cast<std::uint32_t>(v);
        if constexpr (position == 0) table[c] = u << 2;
        if constexpr (position == 1) table[c] = (u >> 4) | (u & 0x0f) << 12;
        if constexpr (position == 2) table[c] = (u >> 2) << 8 | (u & 0x03) << 22;
        if constexpr (position == 3) table[c] = u << 16;
    }
    return table;
}();

std::uint64_t load_big_endian_64(const unsigned char* in) noexcept {
    std::uint64_t word;
    std::memcpy(&word, in, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

void put_pair(char* out, std::uint64_t twelve_bits) noexcept { std::memcpy(out, &pairs[2 * twelve_bits], 2); }

// The three bytes of a group as a little-endian word, or a word with bit 24
// set.
std::uint32_t group_word(const unsigned char* text) noexcept {
    return placed<0>[text[0]] | placed<1>[text[1]] | placed<2>[text[2]] | placed<3>[text[3]];
}

} // namespace

char* base64_encode(std::string_view bytes, char* out) noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    // Six bytes at a time from one 8-byte load while eight bytes remain.
    for (; i + 8 <= size; i += 6, out += 8) {
        const std::uint64_t word = load_big_endian_64(in + i);
        put_pair(out, word >> 52);
        put_pair(out + 2, word >> 40 & 0xfff);
        put_pair(out + 4, word >> 28 & 0xfff);
        put_pair(out + 6, word >> 16 & 0xfff);
    }
    for (; i + 3 <= size; i += 3, out += 4) {
        const std::uint32_t group = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
        put_pair(out, group >> 12);
        put_pair(out + 2, group & 0xfff);
    }
    if (const std::size_t rest = size - i; rest > 0) {
        const std::uint32_t group = std::uint32_t{in[i]} << 16 | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[group >> 12 & 63];
        *out++ = rest == 2 ? alphabet[group >> 6 & 63] : '=';
        *out++ = '=';
    }
    return out;
}

std::string base64_encode(std::string_view bytes) {
    std::string text(base64_encoded_size(bytes.size()), '\0');
    base64_encode(bytes, text.data());
    return text;
}

Base64_decoded base64_decode(std::string_view text, char* out) noexcept {
    Base64_decoded result;
    const std::size_t size = text.size();
    if (size == 0) return result;
    if (size % 4 != 0) {
        result.bad_length = true;
        return result;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* const begin = out;
    const std::size_t last = size - 4;
    std::size_t i = 0;
    // Every group but the last is four digits. Each writes a fourth byte,
    // which the next group overwrites: the last group's room is there.
    for (; i + 8 <= last; i += 8, out += 6) {
        const std::uint32_t first = group_word(in + i);
        const std::uint32_t second = group_word(in + i + 4);
        if ((first | second) & bad) break;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &first, 4);
            std::memcpy(out + 3, &second, 4);
        } else {
            const char bytes[] = {char(first), char(first >> 8), char(first >> 16),
                                  char(second), char(second >> 8), char(second >> 16)};
            std::memcpy(out, bytes, 6);
        }
    }
    for (; i < last; i += 4, out += 3) {
        const std::uint32_t word = group_word(in + i);
        if (word & bad) {
            result.bad_group = i;
            return result;
        }
        out[0] = static_cast<char>(word);
        out[1] = static_cast<char>(word >> 8);
        out[2] = static_cast<char>(word >> 16);
    }
    // The last group may end in padding: "xx==" or "xxx=".
    const int v0 = values[in[last]], v1 = values[in[last + 1]];
    const int v2 = values[in[last + 2]], v3 = values[in[last + 3]];
    if (v0 < 0 || v1 < 0 || !((v2 >= 0 && v3 != -2) || (v2 == -1 && v3 == -1))) {
        result.bad_group = last;
        return result;
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(v0) << 18 | static_cast<std::uint32_t>(v1) << 12 |
                               static_cast<std::uint32_t>(v2 < 0 ? 0 : v2) << 6 |
                               static_cast<std::uint32_t>(v3 < 0 ? 0 : v3);
    *out++ = static_cast<char>(bits >> 16);
    if (v2 >= 0) *out++ = static_cast<char>(bits >> 8);
    if (v3 >= 0) *out++ = static_cast<char>(bits);
    result.size = static_cast<std::size_t>(out - begin);
    return result;
}

Base64_decoded base64_decode(std::string_view text, std::string& bytes) {
    bytes.resize(base64_decoded_capacity(text.size()));
    const auto result = base64_decode(text, bytes.data());
    bytes.resize(result.size);
    return result;
}

} // namespace tavin::util
