#include "tavin/ext/openssl/crypto/envelope_decryptor.h"

#include <utility>
#include <vector>

#include <openssl/crypto.h>

#include "tavin/ext/openssl/crypto/envelope_context.h"

namespace tavin::ext::openssl::crypto {
namespace {

const std::string algorithm_key = "algorithm";
const std::string private_key_key = "private-key";

void wipe(std::string& secret) noexcept { OPENSSL_cleanse(secret.data(), secret.size()); }

} // namespace

Envelope_decryptor::Envelope_decryptor() = default;

Envelope_decryptor::~Envelope_decryptor() {
    if (const auto key = settings_.find(private_key_key); key != settings_.end()) wipe(key->second);
}

void Envelope_decryptor::set_setting(const std::string& key, const std::string& value) {
    std::unique_ptr<Envelope_context> closed;
    std::lock_guard lock(mutex_);
    auto [position, inserted] = settings_.try_emplace(key);
    if (key == private_key_key) {
        if (!inserted && position->second == value) return;
        // The envelope was opened with the old key.
        closed = std::move(context_);
        wipe(position->second);
    }
    position->second = value;
}

bool Envelope_decryptor::is_configured() {
    std::lock_guard lock(mutex_);
    const auto algorithm = settings_.find(algorithm_key);
    configured_ = algorithm != settings_.end() && algorithm->second == "evp" && settings_.count(private_key_key) != 0;
    return configured_;
}

std::uint64_t Envelope_decryptor::envelopes_opened() const {
    std::lock_guard lock(mutex_);
    return envelopes_opened_;
}

void Envelope_decryptor::decrypt(std::span<const Envelope_part> parts) {
    std::vector<std::string> plaintexts;
    {
        std::lock_guard lock(mutex_);
        if (!configured_) return;
        std::string plaintext;
        for (const Envelope_part& part : parts) {
            // An iv of any other length is refused, never read past its end.
            if (part.iv && part.iv->size() != Envelope_context::iv_size) continue;
            if (part.iv && part.ek && !(context_ && context_->matches(*part.iv, *part.ek))) {
                context_ = std::make_unique<Envelope_context>(settings_.at(private_key_key), *part.iv, *part.ek);
                ++envelopes_opened_;
            }
            if (!part.data || !context_ || !context_->decrypt(*part.data, plaintext)) continue;
            plaintexts.push_back(std::move(plaintext));
            plaintext.clear();
        }
    }
    for (const auto& plaintext : plaintexts) decrypted(plaintext);
}

} // namespace tavin::ext::openssl::crypto
