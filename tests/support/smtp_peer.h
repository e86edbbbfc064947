#pragma once
// An SMTP server for the e-mail tests: aiosmtpd on 127.0.0.1 at a port the
// kernel picked (sdk/tests/tavin/ext/curl/smtp_peer.py), which reports each
// message it accepts as lines (envelope, address headers, MIME tree).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tavin::test {

struct Smtp_peer_options {
    // STARTTLS is required when a certificate is given.
    std::filesystem::path cert;
    std::filesystem::path key;
    // AUTH is required when a user is given.
    std::string user;
    std::string password;
    // Attachments are compared with the files of the same name here.
    std::filesystem::path files;
};

class Smtp_peer {
public:
    explicit Smtp_peer(const Smtp_peer_options& options = {});
    std::uint16_t port() const noexcept { return port_; }
    // "smtp://127.0.0.1:<port>"
    std::string url() const;
    // The lines of the next message, or none when none came in time.
    std::vector<std::string> next_message(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    Child_process child_;
    std::uint16_t port_ = 0;
};

// A CA ("ca.pem") and a server certificate for 127.0.0.1 signed by it
// ("server.pem", "server.key"), made by openssl in the folder.
void make_test_certificates(const std::filesystem::path& folder);

} // namespace tavin::test
