#pragma once
// Byte strings as hexadecimal pairs (support/hex.h) and schema-driven
// parsing, for the wire tests of the control protocol.

#include <memory>
#include <stdexcept>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "support/hex.h"

namespace tavin::test {

// A new, empty message of the generated type with the given full name.
inline std::unique_ptr<google::protobuf::Message> new_message(const std::string& full_name) {
    const auto* descriptor = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(full_name);
    if (descriptor == nullptr) throw std::invalid_argument("unknown message type " + full_name);
    return std::unique_ptr<google::protobuf::Message>(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

} // namespace tavin::test
