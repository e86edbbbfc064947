#pragma once
// tavin::ext::openssl::crypto::Envelope_part: one encrypted part as the
// envelope decryptor reads it: the ciphertext (`data`) and, when the part
// opens a new envelope, its `iv` and encrypted key (`ek`). The fields
// borrow the caller's bytes; an absent field is one the part does not
// carry.

#include <optional>
#include <string_view>

namespace tavin::ext::openssl::crypto {

struct Envelope_part {
    std::optional<std::string_view> iv;
    std::optional<std::string_view> ek;
    std::optional<std::string_view> data;
};

} // namespace tavin::ext::openssl::crypto
