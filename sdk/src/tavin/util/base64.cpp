#include "tavin/util/base64.h"

#include <array>

namespace tavin::util {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string base64_encode(const std::string& bytes) {
    static const std::array<std::string, 3> padding{"", "==", "="};
    std::string result;
    result.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        result += alphabet[group >> 18 & 63];
        result += alphabet[group >> 12 & 63];
        result += alphabet[group >> 6 & 63];
        result += alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        result += alphabet[group >> 18 & 63];
        result += alphabet[group >> 12 & 63];
        if (rest == 2) result += alphabet[group >> 6 & 63];
    }
    return result + padding[bytes.size() % 3];
}

} // namespace tavin::util
