/*
 * Walks the encryptions of a message once and collects the fields of each usable envelope without
 * copying its bytes.
 */
#include "tavin/msg/container/v1/envelope_parts.h"

#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/encryption/Encryption.pb.h"

namespace tavin::msg::container::v1 {

std::vector<ext::openssl::crypto::Envelope_part> envelope_parts(const pb::container::v1::BaseType& message) {
    using pb::container::v1::encryption::Encryption;
    using pb::container::v1::encryption::EVP_Encryption;
    std::vector<ext::openssl::crypto::Envelope_part> parts;
    // An upper bound; skipped encryptions merely leave spare capacity.
    parts.reserve(static_cast<std::size_t>(message.encryptions_size()));
    for (const Encryption& part : message.encryptions()) {
        if (part.type() != Encryption::ENC_EVP || !part.HasExtension(EVP_Encryption::encryption)) continue;
        // Must stay a reference: the part outlives this iteration, and a local copy would take the
        // borrowed bytes with it.
        const EVP_Encryption& envelope = part.GetExtension(EVP_Encryption::encryption);
        // Appended only after both tests, so a skipped encryption leaves no blank part behind.
        auto& fields = parts.emplace_back();
        if (envelope.has_iv()) fields.iv = envelope.iv();
        if (envelope.has_ek()) fields.ek = envelope.ek();
        if (envelope.has_data()) fields.data = envelope.data();
    }
    return parts;
}

} // namespace tavin::msg::container::v1
