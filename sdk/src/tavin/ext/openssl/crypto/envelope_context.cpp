#include "tavin/ext/openssl/crypto/envelope_context.h"

#include <algorithm>
#include <array>
#include <climits>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "tavin/core/exception.h"

namespace tavin::ext::openssl::crypto {
namespace {

constexpr int aes_key_size = 32;
constexpr int block_size = 16;

struct Bio_free {
    void operator()(BIO* p) const noexcept { BIO_free(p); }
};
struct Pkey_ctx_free {
    void operator()(EVP_PKEY_CTX* p) const noexcept { EVP_PKEY_CTX_free(p); }
};

const unsigned char* bytes(std::string_view text) noexcept { return reinterpret_cast<const unsigned char*>(text.data()); }

// Refuses every pass phrase request: keys are read without one, and the
// default callback would prompt on the terminal.
int no_pass_phrase(char*, int, int, void*) { return -1; }

// The RSA private key of the PEM text, or null.
std::shared_ptr<EVP_PKEY> read_private_key(std::string_view pem) {
    if (pem.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    std::unique_ptr<BIO, Bio_free> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    std::shared_ptr<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, no_pass_phrase, nullptr), EVP_PKEY_free);
    if (!key || EVP_PKEY_is_a(key.get(), "RSA") != 1) return nullptr;
    return key;
}

// The AES key that ek holds, decrypted into `aes_key`; false when the
// private key does not open it or it is no AES-256 key.
bool open_key(EVP_PKEY* private_key, std::string_view ek, std::array<unsigned char, aes_key_size>& aes_key) {
    std::unique_ptr<EVP_PKEY_CTX, Pkey_ctx_free> context(EVP_PKEY_CTX_new(private_key, nullptr));
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0)
        return false;
    std::size_t size = 0;
    if (EVP_PKEY_decrypt(context.get(), nullptr, &size, bytes(ek), ek.size()) <= 0 || size == 0) return false;
    std::string decrypted(size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(decrypted.data());
    const bool opened = EVP_PKEY_decrypt(context.get(), out, &size, bytes(ek), ek.size()) > 0 && size == aes_key.size();
    if (opened) std::copy_n(out, aes_key.size(), aes_key.begin());
    OPENSSL_cleanse(decrypted.data(), decrypted.size());
    return opened;
}

// A cipher context for decrypting with the AES key that ek holds, or null.
std::shared_ptr<EVP_CIPHER_CTX> open_cipher(EVP_PKEY* private_key, std::string_view iv, std::string_view ek) {
    std::array<unsigned char, aes_key_size> aes_key{};
    std::shared_ptr<EVP_CIPHER_CTX> cipher;
    if (open_key(private_key, ek, aes_key)) {
        cipher.reset(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
        if (cipher && EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_cbc(), nullptr, aes_key.data(), bytes(iv)) != 1)
            cipher.reset();
    }
    OPENSSL_cleanse(aes_key.data(), aes_key.size());
    return cipher;
}

} // namespace

bool is_rsa_private_key(std::string_view pem) {
    const bool readable = read_private_key(pem) != nullptr;
    if (!readable) ERR_clear_error();
    return readable;
}

Envelope_context::Envelope_context(std::string_view private_key_pem, std::string_view iv, std::string_view ek)
    : iv_(iv), ek_(ek) {
    if (iv.size() == iv_size && ek.size() <= static_cast<std::size_t>(INT_MAX)) {
        private_key_ = read_private_key(private_key_pem);
        if (private_key_) cipher_ = open_cipher(private_key_.get(), iv, ek);
    }
    // Failures are not reported; their queued errors must not reach the
    // next OpenSSL user of this thread.
    if (!cipher_) ERR_clear_error();
}

bool Envelope_context::matches(std::string_view iv, std::string_view ek) const noexcept {
    return iv == iv_ && ek == ek_;
}

bool Envelope_context::decrypt(std::string_view ciphertext, std::string& plaintext) {
    if (!cipher_) return false;
    const int length = cast_to<int>(ciphertext.size());
    // Each ciphertext starts a fresh CBC chain from the envelope's iv, also
    // after one that failed half-way.
    if (EVP_DecryptInit_ex(cipher_.get(), nullptr, nullptr, nullptr, bytes(iv_)) != 1) return false;
    // Room for one more block, as the update step may require.
    plaintext.resize(ciphertext.size() + block_size);
    auto* out = reinterpret_cast<unsigned char*>(plaintext.data());
    int updated = 0;
    int finished = 0;
    const bool decrypted = EVP_DecryptUpdate(cipher_.get(), out, &updated, bytes(ciphertext), length) == 1 &&
                           EVP_DecryptFinal_ex(cipher_.get(), out + updated, &finished) == 1;
    plaintext.resize(decrypted ? static_cast<std::size_t>(updated + finished) : 0);
    if (!decrypted) ERR_clear_error();
    return decrypted;
}

} // namespace tavin::ext::openssl::crypto
