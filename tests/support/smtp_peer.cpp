/*
 * Runs a Python SMTP server as a child process and follows it through the lines it prints: first
 * its port, then the lines of each message, closed by END. The constructor consumes the port line,
 * so next_message starts at message lines. The certificate helper makes files that can be given to
 * the server as its options.
 */
#include "support/smtp_peer.h"

#include <fstream>
#include <stdexcept>

#include "support/shell.h"

namespace tavin::test {

namespace {

std::vector<std::string> peer_arguments(const Smtp_peer_options& o) {
    std::vector<std::string> arguments{TAVIN_SOURCE_DIR "/sdk/tests/tavin/ext/curl/smtp_peer.py"};
    // The certificate decides for both: a key without one is not passed on. The password likewise
    // depends on the user.
    if (!o.cert.empty()) arguments.insert(arguments.end(), {"--cert", o.cert.string(), "--key", o.key.string()});
    if (!o.user.empty()) arguments.insert(arguments.end(), {"--user", o.user, "--password", o.password});
    if (!o.files.empty()) arguments.insert(arguments.end(), {"--files", o.files.string()});
    return arguments;
}

} // namespace

Smtp_peer::Smtp_peer(const Smtp_peer_options& options) : child_("/usr/bin/python3", peer_arguments(options)) {
    const auto line = child_.read_line(std::chrono::seconds(20));
    // rfind from position 0 matches only at the start of the line; "PORT 2525" then gives 2525
    // from offset 5.
    if (!line || line->rfind("PORT ", 0) != 0) throw std::runtime_error("the SMTP peer did not start");
    port_ = static_cast<std::uint16_t>(std::stoi(line->substr(5)));
}

std::string Smtp_peer::url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> Smtp_peer::next_message(std::chrono::milliseconds timeout) {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // One deadline covers the whole message: with 10 s allowed and 4 s used up, the next line
        // may take 6 s.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        const auto line = child_.read_line(left);
        // Lines gathered so far are dropped, so a message cut off by the timeout is not returned
        // in part.
        if (!line) return {};
        if (*line == "END") return lines;
        lines.push_back(*line);
    }
}

void make_test_certificates(const std::filesystem::path& folder) {
    const std::string d = shell_quote(folder.string());
    // Must exist before the commands run: the last one reads the server certificate's extensions
    // from it.
    std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    const std::string commands =
        "cd " + d + " && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem"
        " -days 2 -subj /CN=Test-CA -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr"
        " -subj /CN=127.0.0.1 2>/dev/null && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
        " -extfile server.ext 2>/dev/null";
    // The commands are joined with &&, so the first failure skips the rest and shows here.
    if (shell(commands).exit_code != 0) throw std::runtime_error("openssl could not make the test certificates");
}

} // namespace tavin::test
