#pragma once
// Byte strings written as hexadecimal pairs ("0A 04 08 01") and back.

#include <cctype>
#include <stdexcept>
#include <string>

namespace tavin::test {

// Spaces between the pairs are ignored; an odd digit count throws
// std::invalid_argument.
inline std::string hex_bytes(const std::string& hex) {
    std::string bytes;
    std::string pair;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        pair += c;
        if (pair.size() == 2) {
            bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
            pair.clear();
        }
    }
    if (!pair.empty()) throw std::invalid_argument("odd number of hex digits");
    return bytes;
}

// Upper-case pairs separated by single spaces.
inline std::string to_hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

// Lower-case pairs with nothing between them, as `openssl enc -K` takes a
// key.
inline std::string to_hex_digits(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

} // namespace tavin::test
