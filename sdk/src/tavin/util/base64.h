#pragma once
// Base64 encoding and decoding of byte strings with the standard alphabet of
// RFC 4648, padded with "=", without line breaks. Both run at memory speed:
// a table lookup per 12 bits when encoding, per character when decoding,
// no allocation beyond the result.
//
// Decoding is strict: the text is whole groups of four characters, padding
// only ends the last group ("xx==" or "xxx="), and no other character, white
// space included, is accepted. Bits that a padded group leaves over are
// ignored.
//
// Thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavin::util {

// The length of the text for that many bytes.
constexpr std::size_t base64_encoded_size(std::size_t bytes) noexcept { return (bytes + 2) / 3 * 4; }

// Writes the text of the bytes at `out`, which has room for
// base64_encoded_size(bytes.size()) characters; returns the end of the text.
char* base64_encode(std::string_view bytes, char* out) noexcept;

std::string base64_encode(std::string_view bytes);

// The outcome of decoding: the bytes written, or where the text went wrong.
struct Base64_decoded {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    std::size_t size = 0;
    // The text is no whole number of groups of four characters.
    bool bad_length = false;
    // The offset of the first group of four that is no base64, or none.
    std::size_t bad_group = none;

    bool ok() const noexcept { return !bad_length && bad_group == none; }
};

// The most bytes that a text of that length decodes to.
constexpr std::size_t base64_decoded_capacity(std::size_t text_size) noexcept { return text_size / 4 * 3; }

// Decodes the text to `out`, which has room for
// base64_decoded_capacity(text.size()) bytes. On failure the bytes at
// `out` are unspecified.
Base64_decoded base64_decode(std::string_view text, char* out) noexcept;

// Replaces `bytes` with the decoded text; on failure `bytes` is unspecified.
Base64_decoded base64_decode(std::string_view text, std::string& bytes);

} // namespace tavin::util
