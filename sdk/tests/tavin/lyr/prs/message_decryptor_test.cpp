#include "tavin/lyr/prs/message_decryptor.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/openssl_envelopes.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::lyr::prs {
namespace {

using test::Log_capture;
using Record = Log_capture::Record;
using Severity = log::Severity;

const std::string key_path = "class.tavin::lyr::prs::Message_decryptor.private-key";
const std::string file_path = "class.tavin::lyr::prs::Message_decryptor.private-key-path";

// A key of `openssl genrsa`, a file holding it, and two messages
// encrypted in one envelope, made once for the suite.
class MessageDecryptorTest : public testing::Test {
protected:
    struct Fixture {
        test::Openssl_envelopes maker;
        test::Key_pair key = maker.genrsa_key();
        test::Envelope envelope = maker.envelope(key);
        std::string one = maker.encrypt(envelope, test::plain_message("one").SerializeAsString());
        std::string two = maker.encrypt(envelope, test::plain_message("two").SerializeAsString());
        // Field 12 with the invalid wire type 7: no base-type message.
        std::string garbage = maker.encrypt(envelope, "garbage");
        std::filesystem::path key_file = maker.dir() / "private.pem";
    };

    static void SetUpTestSuite() {
        fixture = new Fixture;
        std::ofstream(fixture->key_file) << fixture->key.private_pem;
    }
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
    }

    static Fixture* fixture;
};

MessageDecryptorTest::Fixture* MessageDecryptorTest::fixture = nullptr;

TEST_F(MessageDecryptorTest, FindsTheKeyInTheSettings) {
    const auto& f = *fixture;
    const auto dir = f.maker.dir().path().string();
    const auto file = f.key_file.string();
    const std::string bad_pem = "-----BEGIN RSA PRIVATE KEY-----\nbm90IGEga2V5\n-----END RSA PRIVATE KEY-----\n";

    const struct {
        const char* name;
        std::optional<std::string> key;
        std::optional<std::string> path;
        bool ready;
        std::vector<Record> log;
    } cases[] = {
        {"key text beats the path", f.key.private_pem, dir, true, {}},
        {"key file", std::nullopt, file, true, {{Severity::Info, "rx: Read private key from file '" + file + "'."}}},
        {"directory as key file", std::nullopt, dir, false,
         {{Severity::Error, "rx: Cannot read private key from file '" + dir + "'."}}},
        {"missing key file", std::nullopt, dir + "/none.pem", false,
         {{Severity::Error, "rx: Cannot read private key from file '" + dir + "/none.pem'."}}},
        {"neither", std::nullopt, std::nullopt, false, {{Severity::Error, "rx: No private key provided."}}},
        {"bad PEM", bad_pem, std::nullopt, false, {{Severity::Error, "rx: Cannot initialize message decriptor."}}},
        {"empty key", std::string(), file, false, {{Severity::Error, "rx: Cannot initialize message decriptor."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        if (c.key) settings.put(Settings::path_type(key_path, '.'), *c.key);
        if (c.path) settings.put(Settings::path_type(file_path, '.'), *c.path);
        const Log_capture log;
        Message_decryptor decryptor("rx: ");
        EXPECT_EQ(decryptor.set_up(settings), c.ready);
        EXPECT_EQ(decryptor.is_ready(), c.ready);
        EXPECT_EQ(log.records(), c.log);
        // The secret stays out of the log.
        for (const auto& text : log.texts()) EXPECT_EQ(text.find("PRIVATE KEY"), std::string::npos) << text;
    }
}

TEST_F(MessageDecryptorTest, GivesOneMessagePerPartInOrder) {
    const auto& f = *fixture;
    Message_decryptor decryptor("rx: ");
    EXPECT_TRUE(decryptor.decrypt(test::encrypted_message({test::full_part(f.envelope, f.one)})).empty());
    ASSERT_TRUE(decryptor.initialize(f.key.private_pem));

    const auto ids = [&](const std::vector<test::Encrypted_part>& parts) {
        std::vector<std::string> ids;
        for (const auto& message : decryptor.decrypt(test::encrypted_message(parts)))
            ids.push_back(message->read()->sourceid());
        return ids;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids({test::full_part(f.envelope, f.one), test::data_only_part(f.two)}), (Ids{"one", "two"}));

    auto unknown = test::full_part(f.envelope, f.one);
    unknown.type = pb::container::v1::encryption::Encryption::ENC_UNKOWN;
    auto no_extension = test::full_part(f.envelope, f.one);
    no_extension.extension = false;
    EXPECT_EQ(ids({unknown, no_extension}), Ids{});
    // A plaintext that is no message yields nothing; the next part decrypts.
    EXPECT_EQ(ids({test::full_part(f.envelope, f.garbage), test::data_only_part(f.two)}), Ids{"two"});

    // A failed re-initialisation leaves no engine behind.
    EXPECT_FALSE(decryptor.initialize("not a key"));
    EXPECT_FALSE(decryptor.is_ready());
    EXPECT_TRUE(decryptor.decrypt(test::encrypted_message({test::full_part(f.envelope, f.one)})).empty());
}

} // namespace
} // namespace tavin::lyr::prs
