#include "tavin/ext/openssl/crypto/envelope_decryptor.h"

#include <utility>
#include <vector>

#include <openssl/crypto.h>

#include "tavin/ext/openssl/crypto/envelope_context.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/encryption/Encryption.pb.h"

namespace tavin::ext::openssl::crypto {
namespace {

using pb::container::v1::encryption::EVP_Encryption;
using pb::container::v1::encryption::Encryption;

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

void Envelope_decryptor::decrypt(const pb::container::v1::BaseType& message) {
    std::vector<Message_ptr> results;
    {
        std::lock_guard lock(mutex_);
        if (!configured_) return;
        for (const Encryption& part : message.encryptions()) {
            if (part.type() != Encryption::ENC_EVP || !part.HasExtension(EVP_Encryption::encryption)) continue;
            const EVP_Encryption& envelope = part.GetExtension(EVP_Encryption::encryption);
            // An iv of any other length is refused, never read past its end.
            if (envelope.has_iv() && envelope.iv().size() != Envelope_context::iv_size) continue;
            if (envelope.has_iv() && envelope.has_ek() && !(context_ && context_->matches(envelope.iv(), envelope.ek()))) {
                context_ = std::make_unique<Envelope_context>(settings_.at(private_key_key), envelope.iv(), envelope.ek());
                ++envelopes_opened_;
            }
            if (!envelope.has_data() || !context_ || !context_->decrypt(envelope.data(), plaintext_)) continue;
            auto decrypted_message = std::make_shared<pb::container::v1::BaseType>();
            if (decrypted_message->ParseFromString(plaintext_)) results.push_back(std::move(decrypted_message));
        }
    }
    for (const auto& result : results) decrypted(result);
}

} // namespace tavin::ext::openssl::crypto
