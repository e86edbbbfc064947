#pragma once
// tavin::ext::openssl::crypto::Envelope_decryptor: decrypts encrypted parts,
// given as plain fields, and emits each plaintext.
//
// A part carries a ciphertext (`data`) and, when it opens a new envelope,
// its `iv` and `ek` (see Envelope_context). A part without iv and ek is
// decrypted with the envelope of the last part that had them, so a sender
// opens an envelope once and then sends data only. The opened envelope is
// kept across calls. Which parts of a message are envelope parts, and what
// the plaintext means, is the caller's business (the presentation layer
// reads them from and parses them into base-type messages).
//
// Settings: "algorithm" must be "evp" (exactly) and "private-key" holds the
// PEM text of the RSA private key; `is_configured` checks them and until it
// says yes nothing is decrypted. The private key is a secret: it is never
// logged nor put in an error text, and its text is wiped from memory when
// it is replaced or the decryptor goes.
//
// Failures are silent and local: a part that cannot be decrypted or whose
// iv is not exactly 16 bytes yields nothing, and the next part is tried as
// usual.
//
// Thread-safe: one mutex guards the settings, the envelope and the spare
// plaintext buffers. `decrypted` is emitted on the thread that calls
// `decrypt`, before it returns and after the mutex is released, so a slot
// may call back into the decryptor.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "tavin/core/signal.h"
#include "tavin/ext/openssl/crypto/envelope_part.h"

namespace tavin::ext::openssl::crypto {

class Envelope_context;

class Envelope_decryptor {
public:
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

    // Decrypts the parts in order and emits `decrypted` once for each one
    // that decrypts, with its plaintext. Borrows the parts for the call.
    void decrypt(std::span<const Envelope_part> parts);

    // Envelopes opened so far, whether the key opened them or not; a part
    // whose iv and ek match the last envelope does not open it again.
    std::uint64_t envelopes_opened() const;

    // The plaintext of one part.
    Signal<void(const std::string&)> decrypted;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> settings_;
    std::unique_ptr<Envelope_context> context_;
    // Plaintext buffers for the next call.
    std::vector<std::string> spare_plaintexts_;
    bool configured_ = false;
    std::uint64_t envelopes_opened_ = 0;
};

} // namespace tavin::ext::openssl::crypto
