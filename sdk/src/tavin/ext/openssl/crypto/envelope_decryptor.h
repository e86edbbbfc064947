#pragma once
// tavin::ext::openssl::crypto::Envelope_decryptor: decrypts the encrypted
// parts of base-type messages and emits each decrypted message.
//
// A message carries its encrypted data in `Encryptions` parts of type
// ENC_EVP, each with the `encryption` extension: the ciphertext (`data`)
// of a serialised base-type message and, when the part opens a new
// envelope, its `iv` and `ek` (see Envelope_context). A part without iv and
// ek is decrypted with the envelope of the last part that had them, so a
// sender opens an envelope once and then sends data only. The opened
// envelope is kept across messages.
//
// Settings: "algorithm" must be "evp" (exactly) and "private-key" holds the
// PEM text of the RSA private key; `is_configured` checks them and until it
// says yes nothing is decrypted. The private key is a secret: it is never
// logged nor put in an error text, and its text is wiped from memory when
// it is replaced or the decryptor goes.
//
// Failures are silent and local: a part that cannot be decrypted, whose iv
// is not exactly 16 bytes, or whose plaintext is no valid base-type message
// yields nothing, and the next part is tried as usual.
//
// Thread-safe: one mutex guards the settings, the envelope and the
// plaintext buffer. `decrypted` is emitted on the thread that calls
// `decrypt`, before it returns and after the mutex is released, so a slot
// may call back into the decryptor.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tavin/core/signal.h"

namespace tavin::pb::container::v1 {
class BaseType;
}

namespace tavin::ext::openssl::crypto {

class Envelope_context;

class Envelope_decryptor {
public:
    using Message_ptr = std::shared_ptr<pb::container::v1::BaseType>;

    Envelope_decryptor();
    ~Envelope_decryptor();
    Envelope_decryptor(const Envelope_decryptor&) = delete;
    Envelope_decryptor& operator=(const Envelope_decryptor&) = delete;

    // Stores or replaces one setting. A new "private-key" closes the opened
    // envelope, which the old key had opened.
    void set_setting(const std::string& key, const std::string& value);

    // Whether "algorithm" is "evp" and "private-key" is set; the answer also
    // decides whether `decrypt` works, until the next call.
    bool is_configured();

    // Decrypts the message's ENC_EVP parts in order and emits `decrypted`
    // once for each one that gives a valid base-type message; each emitted
    // message is new and belongs to the receivers. Borrows the message.
    void decrypt(const pb::container::v1::BaseType& message);

    // Envelopes opened so far, whether the key opened them or not; a part
    // whose iv and ek match the last envelope does not open it again.
    std::uint64_t envelopes_opened() const;

    Signal<void(const Message_ptr&)> decrypted;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> settings_;
    std::unique_ptr<Envelope_context> context_;
    std::string plaintext_;
    bool configured_ = false;
    std::uint64_t envelopes_opened_ = 0;
};

} // namespace tavin::ext::openssl::crypto
