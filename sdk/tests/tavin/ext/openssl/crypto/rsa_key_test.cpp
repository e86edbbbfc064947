#include "tavin/ext/openssl/crypto/rsa_key.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace tavin::ext::openssl::crypto {
namespace {

// Runs a shell command; its standard output, or "exit <code>" on failure.
std::string run(const std::string& command) {
    const auto result = test::shell(command + " 2>&1");
    return result.exit_code == 0 ? result.out : "exit " + std::to_string(result.exit_code) + ": " + result.out;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(RsaKey, GeneratesA2048BitPkcs1PairThatOpensslAccepts) {
    const auto [public_key, private_key] = generate_rsa_key_pair();
    ASSERT_TRUE(public_key && private_key);
    EXPECT_EQ(public_key->kind, RSA_key::public_kind);
    EXPECT_EQ(private_key->kind, RSA_key::private_kind);
    EXPECT_EQ(public_key->bits, 2048u);
    EXPECT_EQ(private_key->bits, 2048u);
    EXPECT_TRUE(starts_with(public_key->text, "-----BEGIN RSA PUBLIC KEY-----\n")) << public_key->text;
    EXPECT_TRUE(starts_with(private_key->text, "-----BEGIN RSA PRIVATE KEY-----\n")) << private_key->text;
    EXPECT_EQ(private_key->text.find("ENCRYPTED"), std::string::npos);

    test::Temp_dir dir;
    std::ofstream((dir / "public.pem").string()) << public_key->text;
    std::ofstream((dir / "private.pem").string()) << private_key->text;
    const std::string priv = (dir / "private.pem").string();
    const std::string pub = (dir / "public.pem").string();

    EXPECT_EQ(run("openssl rsa -in " + priv + " -check -noout"), "RSA key ok\n");
    const auto private_modulus = run("openssl rsa -in " + priv + " -noout -modulus");
    const auto public_modulus = run("openssl rsa -RSAPublicKey_in -in " + pub + " -noout -modulus");
    EXPECT_TRUE(starts_with(private_modulus, "Modulus=")) << private_modulus;
    EXPECT_EQ(public_modulus, private_modulus);
    const auto text = run("openssl rsa -in " + priv + " -noout -text");
    EXPECT_NE(text.find("Private-Key: (2048 bit, 2 primes)"), std::string::npos) << text;
    EXPECT_NE(text.find("publicExponent: 65537"), std::string::npos) << text;
}

TEST(RsaKey, EveryPairIsNew) {
    const auto first = generate_rsa_key_pair();
    const auto second = generate_rsa_key_pair();
    EXPECT_NE(first.first->text, second.first->text);
    EXPECT_NE(first.second->text, second.second->text);
}

} // namespace
} // namespace tavin::ext::openssl::crypto
