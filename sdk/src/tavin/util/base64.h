#pragma once
// Base64 encoding of byte strings with the standard alphabet of RFC 4648,
// padded with "=", without line breaks.

#include <string>

namespace tavin::util {

std::string base64_encode(const std::string& bytes);

} // namespace tavin::util
