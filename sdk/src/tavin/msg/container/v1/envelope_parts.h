#pragma once
// The envelope parts of a base-type message: its `Encryptions` of type
// ENC_EVP that carry the `encryption` extension, in order, as the envelope
// decryptor (ext::openssl::crypto::Envelope_decryptor) reads them. Parts
// of another type, or without the extension, are left out.
//
// The parts borrow the message's bytes: valid while the message lives
// unchanged. Pure function; callable from any thread.

#include <vector>

#include "tavin/ext/openssl/crypto/envelope_part.h"

namespace tavin::pb::container::v1 {
class BaseType;
}

namespace tavin::msg::container::v1 {

std::vector<ext::openssl::crypto::Envelope_part> envelope_parts(const pb::container::v1::BaseType& message);

} // namespace tavin::msg::container::v1
