#pragma once
// tavin::ext::openssl::crypto::Envelope_context: one opened envelope of
// encrypted data. An envelope is an AES-256-CBC key encrypted with the
// receiver's RSA public key (PKCS#1 v1.5 padding), "ek", and an
// initialisation vector, "iv", of 16 bytes. Opening it recovers the AES key
// with the RSA private key; the context then decrypts every ciphertext of
// that envelope, each on its own from the start of the CBC chain, with
// PKCS#7 padding.
//
// Opening never throws: a private key that cannot be read, an iv of another
// length than 16 bytes or an ek that the key does not open gives an unusable
// context, which decrypts nothing. The private key text is a secret: it is
// not kept, logged or put in any error text.
//
// Not thread-safe: one user at a time (Envelope_decryptor guards its
// context with its mutex). Distinct contexts share nothing.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// OpenSSL's own structure names, so that its headers stay out of this one.
struct evp_cipher_ctx_st;
struct evp_pkey_st;

namespace tavin::ext::openssl::crypto {

// Whether the text is the PEM of an RSA private key that envelopes can be
// opened with (PKCS#1 or PKCS#8, without pass phrase). Borrows the text for
// the duration of the call. Thread-safe.
bool is_rsa_private_key(std::string_view pem);

class Envelope_context {
public:
    static constexpr std::size_t iv_size = 16;

    // Borrows the PEM text of an RSA private key (PKCS#1 or PKCS#8, without
    // pass phrase) for the duration of the call.
    Envelope_context(std::string_view private_key_pem, std::string_view iv, std::string_view ek);

    Envelope_context(const Envelope_context&) = delete;
    Envelope_context& operator=(const Envelope_context&) = delete;

    // Whether the envelope was opened.
    bool usable() const noexcept { return cipher_ != nullptr; }

    // True when iv and ek are, byte for byte, the ones it was opened with.
    bool matches(std::string_view iv, std::string_view ek) const noexcept;

    // Replaces plaintext with the decrypted ciphertext and returns true; on
    // failure (unusable context, length not a whole number of blocks, bad
    // padding) returns false and leaves plaintext unspecified. The context
    // stays usable for the next ciphertext either way. Throws Bad_cast_to
    // for a ciphertext longer than a signed 32-bit length.
    [[nodiscard]] bool decrypt(std::string_view ciphertext, std::string& plaintext);

private:
    std::shared_ptr<evp_cipher_ctx_st> cipher_;
    std::shared_ptr<evp_pkey_st> private_key_;
    std::string iv_;
    std::string ek_;
};

} // namespace tavin::ext::openssl::crypto
