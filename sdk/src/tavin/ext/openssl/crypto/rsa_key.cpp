/*
 * Generates one RSA key through OpenSSL's EVP interface and writes it out twice as PEM text, once
 * with its public part and once as the whole pair. Setup and generation steps run in a fixed order
 * on one context, and a step that fails throws. Encoding comes last and reports trouble only as an
 * empty text, so a caller has to look at the texts even when nothing was thrown.
 */
#include "tavin/ext/openssl/crypto/rsa_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "tavin/core/exception.h"

namespace tavin::ext::openssl::crypto {
namespace {

// This deleter and those below let unique_ptr release OpenSSL objects when `fail` throws halfway
// through the generation.
struct Pkey_ctx_free {
    void operator()(EVP_PKEY_CTX* p) const noexcept { EVP_PKEY_CTX_free(p); }
};
struct Pkey_free {
    void operator()(EVP_PKEY* p) const noexcept { EVP_PKEY_free(p); }
};
struct Bn_free {
    void operator()(BIGNUM* p) const noexcept { BN_free(p); }
};
struct Encoder_ctx_free {
    void operator()(OSSL_ENCODER_CTX* p) const noexcept { OSSL_ENCODER_CTX_free(p); }
};

constexpr unsigned modulus_bits = 2048;

// `what` names the failed step: fail("modulus length") gives "RSA key generation failed: modulus
// length."
[[noreturn]] void fail(const char* what) {
    throw Exception("tavin::ext::openssl::crypto", format(Text::format("RSA key generation failed: %s."), what));
}

// The key as PEM in its PKCS#1 form, or an empty text.
std::string pem_text(EVP_PKEY* key, int selection) {
    std::unique_ptr<OSSL_ENCODER_CTX, Encoder_ctx_free> encoder(
        OSSL_ENCODER_CTX_new_for_pkey(key, selection, "PEM", "type-specific", nullptr));
    // OpenSSL may return a context that has no encoder for the requested form, so a non-null
    // pointer alone does not prove that the key can be written.
    if (!encoder || OSSL_ENCODER_CTX_get_num_encoders(encoder.get()) == 0) return {};
    // A null `data` makes OpenSSL allocate the buffer, which is then ours to free.
    unsigned char* data = nullptr;
    std::size_t length = 0;
    if (OSSL_ENCODER_to_data(encoder.get(), &data, &length) != 1) return {};
    std::string text(reinterpret_cast<const char*>(data), length);
    // The private key must not linger in freed memory.
    OPENSSL_clear_free(data, length);
    return text;
}

} // namespace

std::pair<std::shared_ptr<RSA_key>, std::shared_ptr<RSA_key>> generate_rsa_key_pair() {
    std::unique_ptr<EVP_PKEY_CTX, Pkey_ctx_free> context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!context) fail("no RSA context");
    // EVP calls report failure as zero or a negative value, hence `<= 0` rather than a test for
    // zero.
    if (EVP_PKEY_keygen_init(context.get()) <= 0) fail("initialisation");
    if (EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), modulus_bits) <= 0) fail("modulus length");
    // The standard public exponent 65537; small exponents such as 3 weaken
    // the PKCS#1 v1.5 encryption of envelope keys.
    std::unique_ptr<BIGNUM, Bn_free> exponent(BN_new());
    if (!exponent || BN_set_word(exponent.get(), RSA_F4) != 1) fail("public exponent");
    // The set1 call copies the number, so `exponent` still owns its own and frees it.
    if (EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), exponent.get()) <= 0) fail("public exponent");

    // Must start as null: EVP_PKEY_generate then allocates the key itself.
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_generate(context.get(), &raw) <= 0 || raw == nullptr) fail("generation");
    std::unique_ptr<EVP_PKEY, Pkey_free> key(raw);

    const auto bits = static_cast<std::uint64_t>(EVP_PKEY_get_bits(key.get()));
    auto public_key = std::make_shared<RSA_key>(
        RSA_key{RSA_key::public_kind, pem_text(key.get(), OSSL_KEYMGMT_SELECT_PUBLIC_KEY), bits});
    // The pair is selected because a PKCS#1 private key also contains the modulus and the public
    // exponent.
    auto private_key = std::make_shared<RSA_key>(
        RSA_key{RSA_key::private_kind, pem_text(key.get(), OSSL_KEYMGMT_SELECT_KEYPAIR), bits});
    return {std::move(public_key), std::move(private_key)};
}

} // namespace tavin::ext::openssl::crypto
