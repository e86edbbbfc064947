/*
 * Turns encrypted envelopes into base-type messages with a private key taken from the settings.
 * `set_up` finds the key and passes it to `initialize`, which builds the engine and connects a
 * handler to its signal. `decrypt` gets its results through that handler: it empties the shared
 * output list, feeds the engine, and returns what the handler appended meanwhile.
 */
#include "tavin/lyr/prs/message_decryptor.h"

#include <fstream>
#include <iterator>
#include <utility>

#include <boost/filesystem/operations.hpp>
#include <openssl/crypto.h>

#include "tavin/ext/openssl/crypto/envelope_context.h"
#include "tavin/ext/openssl/crypto/envelope_decryptor.h"
#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/envelope_parts.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::lyr::prs {
namespace {

const std::string class_name = "tavin::lyr::prs::Message_decryptor";

// Clears a copy of the key before its memory is given back.
struct Wiped_text {
    std::string text;
    // A plain memset right before destruction may be optimised away; OPENSSL_cleanse is made to
    // stay.
    ~Wiped_text() { OPENSSL_cleanse(text.data(), text.size()); }
};

void log_error(const std::string& prefix, const char* pattern) {
    log::Entry(log::Severity::Error).write(format(Text::format(pattern), prefix));
}

} // namespace

Message_decryptor::Message_decryptor(std::string log_prefix) : log_prefix_(std::move(log_prefix)) {}

// Defined here because the header only forward-declares the engine class, and unique_ptr needs the
// complete type to delete it.
Message_decryptor::~Message_decryptor() = default;

bool Message_decryptor::set_up(const Settings& settings) {
    // A key given as text decides the result alone: if it is unusable, the path is not tried.
    if (const auto key = find_string_setting(settings, class_name, "private-key")) {
        const Wiped_text copy{*key};
        return initialize(copy.text);
    }
    if (const auto path = find_string_setting(settings, class_name, "private-key-path")) {
        boost::system::error_code error;
        // With an error code passed in, a missing or unreachable file gives false instead of an
        // exception; a directory is turned down too.
        if (!boost::filesystem::is_regular_file(*path, error)) {
            log::Entry(log::Severity::Error)
                .write(format(Text::format("%sCannot read private key from file '%s'."), log_prefix_, *path));
            return false;
        }
        // A file that fails to open falls through to the shared error at the end.
        std::ifstream file(*path, std::ios::binary);
        if (file) {
            log::Entry(log::Severity::Info)
                .write(format(Text::format("%sRead private key from file '%s'."), log_prefix_, *path));
            const Wiped_text key{{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}};
            return initialize(key.text);
        }
    }
    log_error(log_prefix_, "%sNo private key provided.");
    return false;
}

bool Message_decryptor::initialize(const std::string& private_key) {
    // Detaches the handler from the former engine before that engine is replaced.
    decrypted_.disconnect();
    engine_ = std::make_unique<ext::openssl::crypto::Envelope_decryptor>();
    engine_->set_setting("algorithm", "evp");
    engine_->set_setting("private-key", private_key);
    // The engine checks only that a key is there; a text that is no RSA
    // private key would fail every envelope later, silently.
    if (!engine_->is_configured() || !ext::openssl::crypto::is_rsa_private_key(private_key)) {
        // Without an engine `is_ready` is false and `decrypt` returns an empty list.
        engine_.reset();
        log_error(log_prefix_, "%sCannot initialize message decriptor.");
        return false;
    }
    // A plaintext that is no base-type message yields nothing.
    decrypted_ = engine_->decrypted.connect([this](const std::string& plaintext) {
        auto m = std::make_shared<pb::container::v1::BaseType>();
        if (m->ParseFromString(plaintext)) output_.push_back(std::make_shared<cmp::msg::Base_type_safe>(std::move(m)));
    });
    return true;
}

const Message_decryptor::Message_list& Message_decryptor::decrypt(const cmp::msg::Base_type& message) {
    // Empties the list returned by the previous call; messages whose shared pointers the caller
    // copied live on.
    output_.clear();
    if (engine_) engine_->decrypt(tavin::msg::container::v1::envelope_parts(message));
    return output_;
}

} // namespace tavin::lyr::prs
