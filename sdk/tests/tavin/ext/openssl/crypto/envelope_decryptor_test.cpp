#include "tavin/ext/openssl/crypto/envelope_decryptor.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/shell.h"
#include "support/temp_dir.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/encryption/Encryption.pb.h"

namespace tavin::ext::openssl::crypto {
namespace {

namespace fs = std::filesystem;
namespace v1 = pb::container::v1;
using v1::encryption::Encryption;
using v1::encryption::EVP_Encryption;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Runs an openssl command line; fails the test when it fails.
void openssl(const std::string& arguments) {
    const auto result = test::shell("openssl " + arguments + " 2>&1");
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

fs::path binary_dir() {
    const char* dir = std::getenv("TAVIN_BINARY_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(TAVIN_BINARY_DIR);
}

// An RSA key pair: the private key as the decryptor takes it, the public
// key as a file for `openssl pkeyutl`.
struct Key_pair {
    std::string private_pem;
    fs::path public_file;
};

// An envelope made with the openssl command line: a random AES-256 key and
// iv, the key encrypted under the public key with PKCS#1 v1.5 padding.
struct Envelope {
    std::string key;
    std::string iv;
    std::string ek;
};

class Openssl_envelopes {
public:
    Key_pair qelvane_key() {
        const auto data_dir = test::shell_quote(dir_.path().string());
        const auto run = test::shell("cd " + data_dir + " && env APPDATA=" + data_dir + " " +
                                     test::shell_quote((binary_dir() / "bin" / "qelvane").string()) + " --keygen");
        EXPECT_EQ(run.exit_code, 0);
        const auto name = next_name();
        write_file(dir_ / (name + ".pkcs1.pem"), pem_block(run.out, "RSA PUBLIC KEY"));
        openssl("rsa -RSAPublicKey_in -in " + path(name + ".pkcs1.pem") + " -pubout -out " + path(name + ".pub.pem"));
        return {pem_block(run.out, "RSA PRIVATE KEY"), dir_ / (name + ".pub.pem")};
    }

    // A key with the public exponent 3 in the traditional PKCS#1 form.
    Key_pair exponent_3_key() {
        const auto name = next_name();
        const auto result = test::shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 "
                                        "-pkeyopt rsa_keygen_pubexp:3 2>/dev/null | openssl rsa -traditional -out " +
                                        path(name + ".pem") + " 2>&1");
        EXPECT_EQ(result.exit_code, 0) << result.out;
        openssl("rsa -in " + path(name + ".pem") + " -pubout -out " + path(name + ".pub.pem"));
        return {read_file(dir_ / (name + ".pem")), dir_ / (name + ".pub.pem")};
    }

    Envelope envelope(const Key_pair& keys) {
        const auto name = next_name();
        openssl("rand -out " + path(name + ".key") + " 32");
        openssl("rand -out " + path(name + ".iv") + " 16");
        openssl("pkeyutl -encrypt -pubin -inkey " + test::shell_quote(keys.public_file.string()) +
                " -pkeyopt rsa_padding_mode:pkcs1 -in " + path(name + ".key") + " -out " + path(name + ".ek"));
        return {read_file(dir_ / (name + ".key")), read_file(dir_ / (name + ".iv")), read_file(dir_ / (name + ".ek"))};
    }

    std::string encrypt(const Envelope& envelope, const std::string& plaintext) {
        const auto name = next_name();
        write_file(dir_ / (name + ".plain"), plaintext);
        openssl("enc -aes-256-cbc -K " + hex(envelope.key) + " -iv " + hex(envelope.iv) + " -in " +
                path(name + ".plain") + " -out " + path(name + ".enc"));
        return read_file(dir_ / (name + ".enc"));
    }

private:
    std::string next_name() { return "f" + std::to_string(count_++); }
    std::string path(const std::string& name) const { return test::shell_quote((dir_ / name).string()); }

    test::Temp_dir dir_;
    int count_ = 0;
};

v1::BaseType plain_message(const std::string& source_id) {
    v1::BaseType message;
    message.set_sourceid(source_id);
    auto* data = message.add_data();
    data->set_dataid("frame");
    data->set_buffer(std::string(100, '\x7f') + source_id);
    return message;
}

struct Part {
    std::optional<std::string> iv;
    std::optional<std::string> ek;
    std::optional<std::string> data;
    Encryption::EncType type = Encryption::ENC_EVP;
    bool extension = true;
};

Part full(const Envelope& envelope, std::string data) { return {envelope.iv, envelope.ek, std::move(data)}; }
Part data_only(std::string data) { return {std::nullopt, std::nullopt, std::move(data)}; }

v1::BaseType encrypted_message(const std::vector<Part>& parts) {
    v1::BaseType message;
    message.set_sourceid("sender");
    for (const auto& part : parts) {
        auto* encryption = message.add_encryptions();
        encryption->set_type(part.type);
        if (!part.extension) continue;
        auto* evp = encryption->MutableExtension(EVP_Encryption::encryption);
        if (part.iv) evp->set_iv(*part.iv);
        if (part.ek) evp->set_ek(*part.ek);
        if (part.data) evp->set_data(*part.data);
    }
    return message;
}

// Connects to the decryptor and keeps what it emits.
struct Emitted {
    explicit Emitted(Envelope_decryptor& decryptor)
        : connection(decryptor.decrypted.connect([this](const Envelope_decryptor::Message_ptr& m) { messages.push_back(m); })) {}

    std::vector<std::string> source_ids() const {
        std::vector<std::string> ids;
        for (const auto& m : messages) ids.push_back(m->sourceid());
        return ids;
    }

    std::vector<Envelope_decryptor::Message_ptr> messages;
    Scoped_connection connection;
};

void configure(Envelope_decryptor& decryptor, const std::string& private_key) {
    decryptor.set_setting("algorithm", "evp");
    decryptor.set_setting("private-key", private_key);
    ASSERT_TRUE(decryptor.is_configured());
}

using Ids = std::vector<std::string>;

// Keys from qelvane and from the openssl command line, envelopes under each
// and ciphertexts of a few messages, made once for the suite.
class EnvelopeDecryptorTest : public testing::Test {
protected:
    struct Fixture {
        Openssl_envelopes maker;
        Key_pair qelvane_key = maker.qelvane_key();
        Key_pair cli_key = maker.exponent_3_key();
        Envelope a = maker.envelope(cli_key);
        Envelope b = maker.envelope(cli_key);
        std::string one_plain = plain_message("one").SerializeAsString();
        std::string one = maker.encrypt(a, one_plain);
        std::string two = maker.encrypt(a, plain_message("two").SerializeAsString());
        std::string three_b = maker.encrypt(b, plain_message("three").SerializeAsString());
        // Field 12 with the invalid wire type 7: no base-type message.
        std::string garbage = maker.encrypt(a, "garbage");
    };

    static void SetUpTestSuite() { fixture = new Fixture; }
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
    }

    static Fixture* fixture;
};

EnvelopeDecryptorTest::Fixture* EnvelopeDecryptorTest::fixture = nullptr;

TEST_F(EnvelopeDecryptorTest, KeysOfQelvaneAndOfOpensslWithExponent3OpenEnvelopes) {
    auto& f = *fixture;
    ASSERT_FALSE(f.qelvane_key.private_pem.empty());
    ASSERT_NE(f.cli_key.private_pem.find("-----BEGIN RSA PRIVATE KEY-----"), std::string::npos);
    for (const Key_pair* keys : {&f.qelvane_key, &f.cli_key}) {
        SCOPED_TRACE(keys->public_file.string());
        const auto envelope = f.maker.envelope(*keys);
        const auto first = plain_message("first").SerializeAsString();
        const auto second = plain_message("second").SerializeAsString();
        const auto first_cipher = f.maker.encrypt(envelope, first);
        const auto second_cipher = f.maker.encrypt(envelope, second);

        Envelope_decryptor decryptor;
        Emitted emitted(decryptor);
        configure(decryptor, keys->private_pem);
        // Data only after the envelope, then the same envelope again.
        decryptor.decrypt(encrypted_message({full(envelope, first_cipher), data_only(second_cipher)}));
        decryptor.decrypt(encrypted_message({full(envelope, second_cipher), full(envelope, first_cipher)}));

        ASSERT_EQ(emitted.source_ids(), (Ids{"first", "second", "second", "first"}));
        EXPECT_EQ(emitted.messages[0]->SerializeAsString(), first);
        EXPECT_EQ(emitted.messages[1]->SerializeAsString(), second);
        EXPECT_EQ(decryptor.envelopes_opened(), 1u);
    }
}

TEST_F(EnvelopeDecryptorTest, EdgeCases) {
    const auto& f = *fixture;
    const std::string bad_pem = "-----BEGIN RSA PRIVATE KEY-----\nbm90IGEga2V5\n-----END RSA PRIVATE KEY-----\n";
    const std::string truncated = f.one.substr(0, f.one.size() - 1);
    Part unknown_type = full(f.a, f.one);
    unknown_type.type = Encryption::ENC_UNKOWN;
    Part no_extension = full(f.a, f.one);
    no_extension.extension = false;

    struct Case {
        const char* name;
        std::string algorithm;
        std::optional<std::string> private_key;
        std::vector<Part> parts;
        Ids expected;
        std::uint64_t opened;
    } cases[] = {
        {"algorithm in upper case", "EVP", f.cli_key.private_pem, {full(f.a, f.one)}, {}, 0},
        {"no private key", "evp", std::nullopt, {full(f.a, f.one)}, {}, 0},
        {"data-only part after an envelope", "evp", f.cli_key.private_pem, {full(f.a, f.one), data_only(f.two)},
         {"one", "two"}, 1},
        {"data-only first part", "evp", f.cli_key.private_pem, {data_only(f.one), full(f.a, f.two)}, {"two"}, 1},
        {"two envelopes", "evp", f.cli_key.private_pem, {full(f.a, f.one), full(f.b, f.three_b), full(f.a, f.two)},
         {"one", "three", "two"}, 3},
        {"part of type ENC_UNKOWN", "evp", f.cli_key.private_pem, {unknown_type, data_only(f.two)}, {}, 0},
        {"part without the extension", "evp", f.cli_key.private_pem, {no_extension}, {}, 0},
        {"plaintext that is no message", "evp", f.cli_key.private_pem, {full(f.a, f.garbage), data_only(f.two)},
         {"two"}, 1},
        {"bad padding, then data only", "evp", f.cli_key.private_pem, {full(f.a, truncated), data_only(f.two)},
         {"two"}, 1},
        {"iv of 15 bytes", "evp", f.cli_key.private_pem, {{f.a.iv.substr(0, 15), f.a.ek, f.one}}, {}, 0},
        {"iv of 17 bytes", "evp", f.cli_key.private_pem, {{f.a.iv + "x", f.a.ek, f.one}}, {}, 0},
        {"iv of 17 bytes after an envelope", "evp", f.cli_key.private_pem,
         {full(f.a, f.one), {f.a.iv + "x", f.a.ek, f.two}, data_only(f.two)}, {"one", "two"}, 1},
        {"bad PEM", "evp", bad_pem, {full(f.a, f.one), data_only(f.two), full(f.b, f.three_b)}, {}, 2},
        {"key of another pair", "evp", f.qelvane_key.private_pem, {full(f.a, f.one), data_only(f.two)}, {}, 1},
        {"ek that is no key", "evp", f.cli_key.private_pem, {{f.a.iv, std::string(256, 'x'), f.one}}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Envelope_decryptor decryptor;
        Emitted emitted(decryptor);
        decryptor.set_setting("algorithm", c.algorithm);
        if (c.private_key) decryptor.set_setting("private-key", *c.private_key);
        decryptor.is_configured();
        decryptor.decrypt(encrypted_message(c.parts));
        EXPECT_EQ(emitted.source_ids(), c.expected);
        EXPECT_EQ(decryptor.envelopes_opened(), c.opened);
    }
}

TEST_F(EnvelopeDecryptorTest, SettingsTakeEffectThroughIsConfiguredAndANewKeyClosesTheEnvelope) {
    const auto& f = *fixture;
    Envelope_decryptor decryptor;
    Emitted emitted(decryptor);
    decryptor.set_setting("algorithm", "evp");
    decryptor.set_setting("private-key", f.cli_key.private_pem);
    decryptor.decrypt(encrypted_message({full(f.a, f.one)}));
    EXPECT_TRUE(emitted.messages.empty());

    EXPECT_TRUE(decryptor.is_configured());
    decryptor.decrypt(encrypted_message({full(f.a, f.one)}));
    decryptor.set_setting("private-key", f.qelvane_key.private_pem);
    // The envelope that the old key opened is gone.
    decryptor.decrypt(encrypted_message({data_only(f.two)}));
    decryptor.set_setting("private-key", f.cli_key.private_pem);
    decryptor.decrypt(encrypted_message({data_only(f.two), full(f.a, f.two)}));
    EXPECT_EQ(emitted.source_ids(), (Ids{"one", "two"}));

    decryptor.set_setting("algorithm", "rsa");
    EXPECT_FALSE(decryptor.is_configured());
    decryptor.decrypt(encrypted_message({full(f.a, f.one)}));
    EXPECT_EQ(emitted.messages.size(), 2u);
}

TEST_F(EnvelopeDecryptorTest, ConcurrentCallersAndSlotsThatCallBack) {
    const auto& f = *fixture;
    Envelope_decryptor decryptor;
    configure(decryptor, f.cli_key.private_pem);
    std::atomic<int> count{0};
    // A slot may use the decryptor that emits to it.
    auto connection = decryptor.decrypted.connect([&](const Envelope_decryptor::Message_ptr& m) {
        if (decryptor.is_configured() && decryptor.envelopes_opened() > 0 && m->data_size() == 1) ++count;
    });
    // Two envelopes in turn, so the callers also replace the opened one.
    const auto on_a = encrypted_message({full(f.a, f.one), data_only(f.two)});
    const auto on_b = encrypted_message({full(f.b, f.three_b)});
    constexpr int threads = 4, rounds = 20;
    {
        std::vector<std::jthread> callers;
        for (int t = 0; t < threads; ++t)
            callers.emplace_back([&] {
                for (int i = 0; i < rounds; ++i) decryptor.decrypt(i % 2 == 0 ? on_a : on_b);
            });
    }
    EXPECT_EQ(count.load(), threads * rounds / 2 * 3);
    connection.disconnect();
}

} // namespace
} // namespace tavin::ext::openssl::crypto
