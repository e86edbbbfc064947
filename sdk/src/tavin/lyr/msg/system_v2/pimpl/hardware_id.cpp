/*
 * Turns the first usable line of a machine id file into a keyed hash. The lookup tries the
 * candidate files in order, trims the end of the first line and hashes the first one that is not
 * blank, so the result depends on that text and the constant key alone. Changing the key, the
 * trimming or the file order can change the identifier a machine reports.
 */
#include "tavin/lyr/msg/system_v2/pimpl/hardware_id.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fstream>
#include <stdexcept>

namespace tavin::lyr::msg::system_v2::pimpl {

namespace {

// Makes the identifier specific to this application, so it cannot be
// matched against the machine id other programs publish. Not a secret.
constexpr char application_key[] = "tavin-system-catalog-hardware-id";

} // namespace

const std::vector<std::filesystem::path>& machine_id_files() {
    static const std::vector<std::filesystem::path> files{"/etc/machine-id", "/var/lib/dbus/machine-id"};
    return files;
}

std::string hash_machine_id(const std::string& machine_id) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The key length leaves out the literal's terminating NUL, which would otherwise become part
    // of the key.
    if (!HMAC(EVP_sha256(), application_key, static_cast<int>(sizeof(application_key) - 1),
              reinterpret_cast<const unsigned char*>(machine_id.data()), machine_id.size(), digest, &length))
        throw std::runtime_error("HMAC-SHA256 failed.");
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xAF gives "af", and the 32 bytes of a SHA-256 digest give 64
        // characters.
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

std::optional<std::string> hardware_id(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string line;
        // A missing or empty file is passed over, as is one whose first line is blank; later lines
        // are not read.
        if (!in || !std::getline(in, line)) continue;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (!line.empty()) return hash_machine_id(line);
    }
    return std::nullopt;
}

} // namespace tavin::lyr::msg::system_v2::pimpl
