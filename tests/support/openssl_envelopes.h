#pragma once
// Encrypted base-type messages made with independent tools, for tests of
// decryption: RSA keys from the built executable's "--keygen" and from the
// openssl command line, envelopes (a random AES-256 key and iv, the key
// encrypted under the public key with PKCS#1 v1.5 padding by `openssl
// pkeyutl`) and ciphertexts from `openssl enc -aes-256-cbc`. The files live
// in a temporary directory of the maker.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/encryption/Encryption.pb.h"

namespace tavin::test {

// An RSA key pair: the private key as PEM text, the public key as a file
// for `openssl pkeyutl`.
struct Key_pair {
    std::string private_pem;
    std::filesystem::path public_file;
};

// The AES key, iv and encrypted key (ek) of one envelope.
struct Envelope {
    std::string key;
    std::string iv;
    std::string ek;
};

class Openssl_envelopes {
public:
    // A key pair of the executable's "--keygen" (PKCS#1).
    Key_pair qelvane_key();
    // A key with the public exponent 3 in the traditional PKCS#1 form.
    Key_pair exponent_3_key();
    // A key of `openssl genrsa` (PKCS#8).
    Key_pair genrsa_key();

    Envelope envelope(const Key_pair& keys);
    // The plaintext encrypted in the envelope.
    std::string encrypt(const Envelope& envelope, const std::string& plaintext);

    const Temp_dir& dir() const noexcept { return dir_; }

private:
    std::string next_name() { return "f" + std::to_string(count_++); }
    std::string path(const std::string& name) const;

    Temp_dir dir_;
    int count_ = 0;
};

// A message with that SourceId and one Data element with a small buffer.
pb::container::v1::BaseType plain_message(const std::string& source_id);

// One Encryptions part of a message.
struct Encrypted_part {
    std::optional<std::string> iv;
    std::optional<std::string> ek;
    std::optional<std::string> data;
    pb::container::v1::encryption::Encryption::EncType type = pb::container::v1::encryption::Encryption::ENC_EVP;
    bool extension = true;
};

// A part that opens the envelope and carries data.
Encrypted_part full_part(const Envelope& envelope, std::string data);
// A part with data only, for the envelope opened before.
Encrypted_part data_only_part(std::string data);

// A message from "sender" with the parts in order.
pb::container::v1::BaseType encrypted_message(const std::vector<Encrypted_part>& parts);

} // namespace tavin::test
