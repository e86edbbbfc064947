/*
 * Makes test keys, envelopes and ciphertexts by running command lines, and packs the results into
 * protobuf messages. Each step of Openssl_envelopes takes a fresh name from next_name(), has files
 * made under it in dir_ and reads them back as raw bytes. A test goes from a key pair to
 * envelope(), then encrypt(), then full_part() or data_only_part(), and last encrypted_message().
 * A command that fails is reported as a test failure without stopping the test, so later steps may
 * then work on empty strings.
 */
#include "support/openssl_envelopes.h"

#include <fstream>
#include <iterator>
#include <utility>

#include <gtest/gtest.h>

#include "support/command.h"
#include "support/hex.h"
#include "support/shell.h"

namespace tavin::test {
namespace {

namespace fs = std::filesystem;
namespace v1 = pb::container::v1;
using v1::encryption::EVP_Encryption;

std::string read_file(const fs::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Runs an openssl command line; fails the test when it fails.
void openssl(const std::string& arguments) {
    // Standard error is folded into the captured output so that the failure message shows what
    // openssl said.
    const auto result = shell("openssl " + arguments + " 2>&1");
    // ASSERT_EQ leaves only this function; the caller runs on.
    ASSERT_EQ(result.exit_code, 0) << "openssl " << arguments << "\n" << result.out;
}

// The first PEM block of the text with that label.
std::string pem_block(const std::string& text, const std::string& label) {
    const std::string begin = "-----BEGIN " + label + "-----\n", end = "-----END " + label + "-----\n";
    const auto first = text.find(begin);
    const auto last = text.find(end, first);
    if (first == std::string::npos || last == std::string::npos) return {};
    return text.substr(first, last + end.size() - first);
}

} // namespace

// The result is quoted for the shell, so it belongs in command lines; file access in C++ uses dir_
// / name.
std::string Openssl_envelopes::path(const std::string& name) const { return shell_quote((dir_ / name).string()); }

Key_pair Openssl_envelopes::qelvane_key() {
    const auto data_dir = shell_quote(dir_.path().string());
    const auto run = shell("cd " + data_dir + " && env APPDATA=" + data_dir + " " +
                           shell_quote((fs::path(binary_root()) / "bin" / "qelvane").string()) + " --keygen");
    EXPECT_EQ(run.exit_code, 0);
    const auto name = next_name();
    write_file(dir_ / (name + ".pkcs1.pem"), pem_block(run.out, "RSA PUBLIC KEY"));
    // The public key block is PKCS#1, which needs -RSAPublicKey_in; -pubout rewrites it in the
    // form that pkeyutl -pubin reads.
    openssl("rsa -RSAPublicKey_in -in " + path(name + ".pkcs1.pem") + " -pubout -out " + path(name + ".pub.pem"));
    return {pem_block(run.out, "RSA PRIVATE KEY"), dir_ / (name + ".pub.pem")};
}

Key_pair Openssl_envelopes::exponent_3_key() {
    const auto name = next_name();
    // genpkey writes PKCS#8, so its output is piped through rsa -traditional to get PKCS#1.
    const auto result = shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 "
                              "-pkeyopt rsa_keygen_pubexp:3 2>/dev/null | openssl rsa -traditional -out " +
                              path(name + ".pem") + " 2>&1");
    EXPECT_EQ(result.exit_code, 0) << result.out;
    openssl("rsa -in " + path(name + ".pem") + " -pubout -out " + path(name + ".pub.pem"));
    return {read_file(dir_ / (name + ".pem")), dir_ / (name + ".pub.pem")};
}

Key_pair Openssl_envelopes::genrsa_key() {
    const auto name = next_name();
    openssl("genrsa -out " + path(name + ".pem") + " 2048");
    openssl("rsa -in " + path(name + ".pem") + " -pubout -out " + path(name + ".pub.pem"));
    return {read_file(dir_ / (name + ".pem")), dir_ / (name + ".pub.pem")};
}

Envelope Openssl_envelopes::envelope(const Key_pair& keys) {
    const auto name = next_name();
    // 32 bytes are an AES-256 key and 16 bytes one AES block, the size of a CBC iv.
    openssl("rand -out " + path(name + ".key") + " 32");
    openssl("rand -out " + path(name + ".iv") + " 16");
    openssl("pkeyutl -encrypt -pubin -inkey " + shell_quote(keys.public_file.string()) +
            " -pkeyopt rsa_padding_mode:pkcs1 -in " + path(name + ".key") + " -out " + path(name + ".ek"));
    return {read_file(dir_ / (name + ".key")), read_file(dir_ / (name + ".iv")), read_file(dir_ / (name + ".ek"))};
}

std::string Openssl_envelopes::encrypt(const Envelope& envelope, const std::string& plaintext) {
    const auto name = next_name();
    write_file(dir_ / (name + ".plain"), plaintext);
    // -K and -iv take hex digits and bypass password derivation, so the output has no salt header.
    // openssl pads to whole blocks: 100 bytes of plaintext give 112, and 16 give 32.
    openssl("enc -aes-256-cbc -K " + to_hex_digits(envelope.key) + " -iv " + to_hex_digits(envelope.iv) + " -in " +
            path(name + ".plain") + " -out " + path(name + ".enc"));
    return read_file(dir_ / (name + ".enc"));
}

v1::BaseType plain_message(const std::string& source_id) {
    v1::BaseType message;
    message.set_sourceid(source_id);
    auto* data = message.add_data();
    data->set_dataid("frame");
    // The source id at the end makes the buffers of different senders differ.
    data->set_buffer(std::string(100, '\x7f') + source_id);
    return message;
}

Encrypted_part full_part(const Envelope& envelope, std::string data) {
    return {envelope.iv, envelope.ek, std::move(data)};
}

Encrypted_part data_only_part(std::string data) { return {std::nullopt, std::nullopt, std::move(data)}; }

v1::BaseType encrypted_message(const std::vector<Encrypted_part>& parts) {
    v1::BaseType message;
    message.set_sourceid("sender");
    for (const auto& part : parts) {
        auto* encryption = message.add_encryptions();
        encryption->set_type(part.type);
        if (!part.extension) continue;
        auto* evp = encryption->MutableExtension(EVP_Encryption::encryption);
        // An absent optional leaves the field unset, which a reader can tell from an empty string.
        if (part.iv) evp->set_iv(*part.iv);
        if (part.ek) evp->set_ek(*part.ek);
        if (part.data) evp->set_data(*part.data);
    }
    return message;
}

} // namespace tavin::test
