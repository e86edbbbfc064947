#pragma once
// RSA keys for the encryption of recorded data, as PEM texts, and the
// generation of a fresh key pair (program option "keygen", GENERATE_KEYPAIR
// requests). Private key texts are secrets: hand them only to the one who
// asked for them, and never log them.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace tavin::ext::openssl::crypto {

struct RSA_key {
    static constexpr int public_kind = 1;
    static constexpr int private_kind = 0;

    int kind = public_kind;
    // PEM: "RSA PUBLIC KEY" (PKCS#1 RSAPublicKey) or "RSA PRIVATE KEY"
    // (PKCS#1 RSAPrivateKey, unencrypted).
    std::string text;
    std::uint64_t bits = 0;
};

// A new 2048-bit RSA key pair, the public key first. A key whose PEM text
// cannot be written comes with an empty text; a failed generation throws
// tavin::Exception. Thread-safe.
std::pair<std::shared_ptr<RSA_key>, std::shared_ptr<RSA_key>> generate_rsa_key_pair();

} // namespace tavin::ext::openssl::crypto
