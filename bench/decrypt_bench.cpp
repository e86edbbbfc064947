// Decryption throughput: Envelope_decryptor::decrypt over 256 MiB of
// encrypted parts of 64 KiB and of 3 MiB (each part one message with data,
// iv and ek of one envelope, so the envelope is opened once), the parts
// read from the message and each plaintext parsed into a message, next to
// `openssl enc -d -aes-256-cbc` over the same ciphertext, in one run.
// Prints per case:
//   decrypt <part_bytes> ours <MB_per_s> openssl <MB_per_s> ratio <r>
// Each side is timed three times, the best run counts.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "support/hex.h"
#include "tavin/ext/openssl/crypto/envelope_decryptor.h"
#include "tavin/ext/openssl/crypto/rsa_key.h"
#include "tavin/log/logger.h"
#include "tavin/msg/container/v1/envelope_parts.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/encryption/Encryption.pb.h"

namespace {

namespace crypto = tavin::ext::openssl::crypto;
namespace v1 = tavin::pb::container::v1;
using Clock = std::chrono::steady_clock;

// Target volume per case, 268,435,456 bytes. run_case divides it by the part size and rounds down,
// so the volume really processed can be a little smaller.
constexpr std::size_t total_bytes = std::size_t{256} << 20;
constexpr int runs = 3;

// Ends the process with status 1, so a failed step never leads to a printed figure; callers need
// no return after it.
[[noreturn]] void fail(const std::string& what) {
    std::cerr << "decrypt_bench: " << what << '\n';
    std::exit(1);
}

std::string random_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // RAND_bytes takes an int length, so size must fit one; the largest request here is just under
    // 3 MiB. Only a return of 1 means the buffer was filled.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(size)) != 1) fail("RAND_bytes");
    return bytes;
}

// The pointer is valid only while the string lives and is not resized.
const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The AES key encrypted under the key pair's public key, PKCS#1 v1.5.
std::string encrypt_key(const std::string& private_pem, const std::string& aes_key) {
    // The BIO reads straight from private_pem's memory without copying it, so the string has to
    // outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(private_pem.data(), static_cast<int>(private_pem.size())),
                                                  BIO_free);
    // An RSA private key also carries the public modulus and exponent, which is why the private
    // PEM is enough for encrypting.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    if (!key) fail("reading the key");
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                        EVP_PKEY_CTX_free);
    // The first EVP_PKEY_encrypt call has a null output and only stores an upper bound in size.
    // The second takes size as the buffer's capacity and replaces it with the length written, to
    // which ek is then cut.
    std::size_t size = 0;
    if (EVP_PKEY_encrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_encrypt(context.get(), nullptr, &size, u8(aes_key), aes_key.size()) <= 0)
        fail("encrypting the key");
    std::string ek(size, '\0');
    if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(ek.data()), &size, u8(aes_key),
                         aes_key.size()) <= 0)
        fail("encrypting the key");
    ek.resize(size);
    return ek;
}

// AES-256-CBC with the default padding: aes_key must hold 32 bytes and iv 16, as OpenSSL reads
// these lengths without checking the strings.
std::string encrypt(const std::string& aes_key, const std::string& iv, const std::string& plaintext) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // Padding adds 1 to 16 bytes, so one extra block is always enough. For 100 bytes of plaintext,
    // the update writes 96 and the final call 16: 112 of the 116 reserved are kept.
    std::string ciphertext(plaintext.size() + 16, '\0');
    auto* out = reinterpret_cast<unsigned char*>(ciphertext.data());
    int updated = 0, finished = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, u8(aes_key), u8(iv)) != 1 ||
        EVP_EncryptUpdate(context.get(), out, &updated, u8(plaintext), static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + updated, &finished) != 1)
        fail("encrypting");
    ciphertext.resize(static_cast<std::size_t>(updated + finished));
    return ciphertext;
}

// A serialised message whose ciphertext is about part_bytes long.
std::string plain_message(std::size_t part_bytes, int index) {
    v1::BaseType message;
    message.set_sourceid("bench");
    auto* data = message.add_data();
    data->set_dataid(std::to_string(index));
    // The 64 bytes held back leave space for the other fields, the length prefixes and the
    // padding. part_bytes must be above 64, or the unsigned subtraction wraps.
    data->set_buffer(random_bytes(part_bytes - 64));
    return message.SerializeAsString();
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Prepares all the ciphertext first, in memory for our side and in a file for openssl, so that key
// setup, random data and encryption stay outside the timings.
void run_case(std::size_t part_bytes, const std::string& private_pem, const std::filesystem::path& dir) {
    const std::string aes_key = random_bytes(32), iv = random_bytes(16);
    const std::string ek = encrypt_key(private_pem, aes_key);
    // 64 KiB parts give 4096 messages; 3 MiB parts give 85, which is 255 MiB.
    const std::size_t parts = total_bytes / part_bytes;

    std::vector<v1::BaseType> messages(parts);
    const auto cipher_file = dir / ("parts_" + std::to_string(part_bytes) + ".enc");
    std::size_t cipher_bytes = 0;
    {
        // The enclosing block destroys the stream, which flushes and closes the file before
        // openssl opens it.
        std::ofstream out(cipher_file, std::ios::binary);
        for (std::size_t i = 0; i < parts; ++i) {
            const auto ciphertext = encrypt(aes_key, iv, plain_message(part_bytes, static_cast<int>(i)));
            out.write(ciphertext.data(), static_cast<std::streamsize>(ciphertext.size()));
            cipher_bytes += ciphertext.size();
            messages[i].set_sourceid("sender");
            auto* part = messages[i].add_encryptions();
            part->set_type(v1::encryption::Encryption::ENC_EVP);
            auto* evp = part->MutableExtension(v1::encryption::EVP_Encryption::encryption);
            evp->set_iv(iv);
            evp->set_ek(ek);
            // The same bytes went to the file above, so both sides decrypt identical ciphertext.
            evp->set_data(ciphertext);
        }
        if (!out) fail("writing the ciphertext");
    }

    crypto::Envelope_decryptor decryptor;
    decryptor.set_setting("algorithm", "evp");
    decryptor.set_setting("private-key", private_pem);
    if (!decryptor.is_configured()) fail("decryptor not configured");
    std::size_t emitted = 0;
    // Counts only plaintexts that parse, so a wrong decryption shows up as a missing part. The
    // slot refers to the local emitted and is disconnected before run_case returns.
    auto connection = decryptor.decrypted.connect([&](const std::string& plaintext) {
        if (std::make_shared<v1::BaseType>()->ParseFromString(plaintext)) ++emitted;
    });

    // openssl reads the concatenated parts as one stream; the padding of
    // all but the last part then decrypts as data, at the same cost.
    const std::string command = "openssl enc -d -aes-256-cbc -K " + tavin::test::to_hex_digits(aes_key) + " -iv " +
                                tavin::test::to_hex_digits(iv) + " -in '" + cipher_file.string() + "' -out /dev/null";
    double ours = 1e300, theirs = 1e300;
    for (int run = 0; run < runs; ++run) {
        // Each run is checked against parts on its own, so the count starts again from zero.
        emitted = 0;
        auto start = Clock::now();
        for (const auto& message : messages) decryptor.decrypt(tavin::msg::container::v1::envelope_parts(message));
        // The time is taken before the count is checked. That check relies on the signal having
        // fired for every part by the time the decrypt calls return.
        ours = std::min(ours, seconds_since(start));
        if (emitted != parts) fail("decrypted " + std::to_string(emitted) + " of " + std::to_string(parts));

        start = Clock::now();
        // This time includes starting the shell and openssl and reading the file, whereas our
        // parts are already in memory.
        const int status = std::system(command.c_str());
        theirs = std::min(theirs, seconds_since(start));
        // WEXITSTATUS means something only after a normal exit. A shell that cannot find openssl
        // exits with 127, which also ends the benchmark here.
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("openssl enc failed");
    }
    connection.disconnect();
    std::filesystem::remove(cipher_file);

    // Uses the ciphertext bytes actually produced, in units of 1,000,000 bytes, for both rates.
    const double megabytes = static_cast<double>(cipher_bytes) / 1e6;
    // Dividing the times gives the ratio of the rates: 0.2 s for ours against 0.3 s for openssl
    // prints 1.50, so above 1 ours is faster.
    std::printf("decrypt %zu ours %.0f openssl %.0f ratio %.2f\n", part_bytes, megabytes / ours, megabytes / theirs,
                theirs / ours);
    std::fflush(stdout);
}

} // namespace

int main() {
    // Log lines go to the error stream, warnings and above: standard output
    // is the figures.
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    // One key pair serves both cases, while run_case draws a new AES key and iv for each.
    const auto [public_key, private_key] = crypto::generate_rsa_key_pair();
    // The process id keeps the files of benchmarks running at the same time apart.
    auto dir = std::filesystem::temp_directory_path() / ("decrypt_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (std::size_t part_bytes : {std::size_t{64} << 10, std::size_t{3} << 20}) run_case(part_bytes, private_key->text, dir);
    std::filesystem::remove_all(dir);
    return 0;
}
