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

namespace tavin::ext::openssl::crypto {
namespace {

namespace v1 = pb::container::v1;
using test::Envelope;
using test::Key_pair;
using test::Openssl_envelopes;
using test::plain_message;
using Part = test::Encrypted_part;

Part full(const Envelope& envelope, std::string data) { return test::full_part(envelope, std::move(data)); }
Part data_only(std::string data) { return test::data_only_part(std::move(data)); }

// Hands the parts to the decryptor, borrowed as it reads them.
void decrypt(Envelope_decryptor& decryptor, const std::vector<Part>& parts) {
    std::vector<Envelope_part> fields;
    for (const auto& part : parts) fields.push_back({part.iv, part.ek, part.data});
    decryptor.decrypt(fields);
}

// The SourceId of the message the plaintext holds, or the plaintext itself
// when it holds none.
std::string source_id(const std::string& plaintext) {
    v1::BaseType message;
    return message.ParseFromString(plaintext) ? message.sourceid() : "plaintext " + plaintext;
}

// Connects to the decryptor and keeps what it emits.
struct Emitted {
    explicit Emitted(Envelope_decryptor& decryptor)
        : connection(decryptor.decrypted.connect([this](const std::string& p) { plaintexts.push_back(p); })) {}

    std::vector<std::string> source_ids() const {
        std::vector<std::string> ids;
        for (const auto& p : plaintexts) ids.push_back(source_id(p));
        return ids;
    }

    std::vector<std::string> plaintexts;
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
        decrypt(decryptor, {full(envelope, first_cipher), data_only(second_cipher)});
        decrypt(decryptor, {full(envelope, second_cipher), full(envelope, first_cipher)});

        ASSERT_EQ(emitted.source_ids(), (Ids{"first", "second", "second", "first"}));
        EXPECT_EQ(emitted.plaintexts[0], first);
        EXPECT_EQ(emitted.plaintexts[1], second);
        EXPECT_EQ(decryptor.envelopes_opened(), 1u);
    }
}

TEST_F(EnvelopeDecryptorTest, EdgeCases) {
    const auto& f = *fixture;
    const std::string bad_pem = "-----BEGIN RSA PRIVATE KEY-----\nbm90IGEga2V5\n-----END RSA PRIVATE KEY-----\n";
    const std::string truncated = f.one.substr(0, f.one.size() - 1);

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
        {"no part", "evp", f.cli_key.private_pem, {}, {}, 0},
        {"part without data", "evp", f.cli_key.private_pem, {{f.a.iv, f.a.ek, std::nullopt}, data_only(f.two)},
         {"two"}, 1},
        // What the plaintext means is the caller's business.
        {"plaintext that is no message", "evp", f.cli_key.private_pem, {full(f.a, f.garbage), data_only(f.two)},
         {"plaintext garbage", "two"}, 1},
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
        decrypt(decryptor, c.parts);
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
    decrypt(decryptor, {full(f.a, f.one)});
    EXPECT_TRUE(emitted.plaintexts.empty());

    EXPECT_TRUE(decryptor.is_configured());
    decrypt(decryptor, {full(f.a, f.one)});
    decryptor.set_setting("private-key", f.qelvane_key.private_pem);
    // The envelope that the old key opened is gone.
    decrypt(decryptor, {data_only(f.two)});
    decryptor.set_setting("private-key", f.cli_key.private_pem);
    decrypt(decryptor, {data_only(f.two), full(f.a, f.two)});
    EXPECT_EQ(emitted.source_ids(), (Ids{"one", "two"}));

    decryptor.set_setting("algorithm", "rsa");
    EXPECT_FALSE(decryptor.is_configured());
    decrypt(decryptor, {full(f.a, f.one)});
    EXPECT_EQ(emitted.plaintexts.size(), 2u);
}

TEST_F(EnvelopeDecryptorTest, ConcurrentCallersAndSlotsThatCallBack) {
    const auto& f = *fixture;
    Envelope_decryptor decryptor;
    configure(decryptor, f.cli_key.private_pem);
    std::atomic<int> count{0};
    // A slot may use the decryptor that emits to it.
    auto connection = decryptor.decrypted.connect([&](const std::string& plaintext) {
        v1::BaseType m;
        if (decryptor.is_configured() && decryptor.envelopes_opened() > 0 && m.ParseFromString(plaintext) &&
            m.data_size() == 1)
            ++count;
    });
    // Two envelopes in turn, so the callers also replace the opened one.
    const std::vector<Part> on_a = {full(f.a, f.one), data_only(f.two)};
    const std::vector<Part> on_b = {full(f.b, f.three_b)};
    constexpr int threads = 4, rounds = 20;
    {
        std::vector<std::jthread> callers;
        for (int t = 0; t < threads; ++t)
            callers.emplace_back([&] {
                for (int i = 0; i < rounds; ++i) decrypt(decryptor, i % 2 == 0 ? on_a : on_b);
            });
    }
    EXPECT_EQ(count.load(), threads * rounds / 2 * 3);
    connection.disconnect();
}

} // namespace
} // namespace tavin::ext::openssl::crypto
