#pragma once
// tavin::lyr::prs::Message_decryptor: the decryption of encrypted base-type
// messages for one data receiver. It finds the RSA private key in the
// presentation settings, sets up the envelope decryptor
// (ext::openssl::crypto::Envelope_decryptor) with it, and turns one
// encrypted message into the decrypted messages it carries: one for every
// ENC_EVP part that decrypts to a valid base-type message, in the order
// of the parts.
//
// Settings, under "class.tavin::lyr::prs::Message_decryptor":
//   "private-key"       the PEM text of the key;
//   "private-key-path"  a file holding it, read only without "private-key".
// The key is a secret: neither it nor the file's content ever reaches a
// log line or an error text; log lines name only the path.
//
// A receiver makes its decryptor on its first encrypted message and sets
// it up once; a decryptor whose set-up failed stays not ready (set-up
// failures are logged once, at Error) and the receiver drops encrypted
// messages from then on.
//
// Not thread-safe: it belongs to one receiver, which serialises its calls
// (the envelope decryptor keeps its opened envelope from one message to
// the next).

#include <memory>
#include <string>
#include <vector>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/prs/presentation_settings.h"

namespace tavin::ext::openssl::crypto {
class Envelope_decryptor;
}

namespace tavin::lyr::prs {

class Message_decryptor {
public:
    using Message_list = std::vector<std::shared_ptr<cmp::msg::Base_type_safe>>;

    // The prefix is put in front of every log text (the receiver's owner
    // name and ": ").
    explicit Message_decryptor(std::string log_prefix);
    ~Message_decryptor();
    Message_decryptor(const Message_decryptor&) = delete;
    Message_decryptor& operator=(const Message_decryptor&) = delete;

    // Takes the key from the settings and initialises with it; whether the
    // decryptor is ready. Logs at Error why not: "%sCannot read private key
    // from file '%s'." (no regular file at "private-key-path"), "%sNo private
    // key provided." (no key, or a key file that cannot be opened), or the
    // text of `initialize`.
    bool set_up(const Settings& settings);

    // Replaces the engine by one with this key; whether the key is a usable
    // RSA private key. Logs "%sCannot initialize message decriptor." at
    // Error when not, and holds no engine then.
    bool initialize(const std::string& private_key);

    bool is_ready() const noexcept { return engine_ != nullptr; }

    // The decrypted messages of the message (read-locked by the caller),
    // each in a new holder that the caller may hand on; empty when the
    // decryptor is not ready or nothing decrypts. Valid until the next call.
    const Message_list& decrypt(const cmp::msg::Base_type& message);

private:
    std::string log_prefix_;
    std::unique_ptr<ext::openssl::crypto::Envelope_decryptor> engine_;
    Scoped_connection decrypted_;
    Message_list output_;
};

} // namespace tavin::lyr::prs
