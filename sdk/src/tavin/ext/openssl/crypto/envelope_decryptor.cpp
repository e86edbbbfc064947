/*
 * Decrypts the data parts of encrypted envelopes and emits each plaintext through the decrypted
 * signal. The opened envelope outlives a call, so later parts can carry data alone and reuse the
 * last iv and key. One mutex guards settings, context and spare buffers, but the signal is emitted
 * outside it. is_configured has to run after the settings are made, because decrypt looks at the
 * flag it stores.
 */
#include "tavin/ext/openssl/crypto/envelope_decryptor.h"

#include <utility>
#include <vector>

#include <openssl/crypto.h>

#include "tavin/ext/openssl/crypto/envelope_context.h"

namespace tavin::ext::openssl::crypto {
namespace {

const std::string algorithm_key = "algorithm";
const std::string private_key_key = "private-key";
// Plaintext buffers kept between calls, at most.
constexpr std::size_t max_spare_plaintexts = 4;

void wipe(std::string& secret) noexcept { OPENSSL_cleanse(secret.data(), secret.size()); }

} // namespace

Envelope_decryptor::Envelope_decryptor() = default;

Envelope_decryptor::~Envelope_decryptor() {
    if (const auto key = settings_.find(private_key_key); key != settings_.end()) wipe(key->second);
}

void Envelope_decryptor::set_setting(const std::string& key, const std::string& value) {
    // Declared before the lock so that the old envelope is destroyed after the mutex is released.
    std::unique_ptr<Envelope_context> closed;
    std::lock_guard lock(mutex_);
    auto [position, inserted] = settings_.try_emplace(key);
    if (key == private_key_key) {
        if (!inserted && position->second == value) return;
        // The envelope was opened with the old key.
        closed = std::move(context_);
        // Wiped first, as the assignment may free the old buffer with the key still in it.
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
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        if (!configured_) return;
        // The buffers of an earlier call: refilling them neither allocates
        // nor clears them again.
        plaintexts.swap(spare_plaintexts_);
        for (const Envelope_part& part : parts) {
            // An iv of any other length is refused, never read past its end.
            if (part.iv && part.iv->size() != Envelope_context::iv_size) continue;
            if (part.iv && part.ek && !(context_ && context_->matches(*part.iv, *part.ek))) {
                // A context that failed to open is kept as well, so repeating the same iv and ek
                // does not retry the RSA step.
                context_ = std::make_unique<Envelope_context>(settings_.at(private_key_key), *part.iv, *part.ek);
                ++envelopes_opened_;
            }
            if (!part.data || !context_) continue;
            if (count == plaintexts.size()) plaintexts.emplace_back();
            // A failed decryption leaves count alone, and the next part reuses the buffer.
            if (context_->decrypt(*part.data, plaintexts[count])) ++count;
        }
    }
    // Without the lock, a receiver can call back into this object without deadlock.
    for (std::size_t i = 0; i < count; ++i) decrypted(plaintexts[i]);
    if (plaintexts.size() > max_spare_plaintexts) plaintexts.resize(max_spare_plaintexts);
    std::lock_guard lock(mutex_);
    // Concurrent calls may both return buffers; the larger set is kept.
    if (plaintexts.size() > spare_plaintexts_.size()) spare_plaintexts_.swap(plaintexts);
}

} // namespace tavin::ext::openssl::crypto
