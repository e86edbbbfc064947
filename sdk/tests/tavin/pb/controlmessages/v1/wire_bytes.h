#pragma once
// Byte strings written as hexadecimal pairs ("0A 04 08 01") and back, and
// schema-driven parsing, for the wire tests of the control protocol.

#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace tavin::test {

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

// A new, empty message of the generated type with the given full name.
inline std::unique_ptr<google::protobuf::Message> new_message(const std::string& full_name) {
    const auto* descriptor = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(full_name);
    if (descriptor == nullptr) throw std::invalid_argument("unknown message type " + full_name);
    return std::unique_ptr<google::protobuf::Message>(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

} // namespace tavin::test
