#include "tavin/ext/openssl/crypto/envelope_decryptor.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/openssl_envelopes.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/encryption/Encryption.pb.h"

namespace tavin::ext::openssl::crypto {
namespace {

namespace v1 = pb::container::v1;
using v1::encryption::Encryption;
using test::Envelope;
using test::Key_pair;
using test::Openssl_envelopes;
using test::encrypted_message;
using test::plain_message;
using Part = test::Encrypted_part;

Part full(const Envelope& envelope, std::string data) { return test::full_part(envelope, std::move(data)); }
Part data_only(std::string data) { return test::data_only_part(std::move(data)); }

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
