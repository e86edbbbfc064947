// Encrypted base-type messages from a remote system: any message, with
// parts whose iv, encrypted key and ciphertext are fuzzed, decrypts to
// whole messages or to nothing, under the fuzz key or under a key whose PEM
// text is itself fuzzed.
//
// Input: flags byte; with flag 1 a PEM text ending at the first "|KEY|",
// otherwise the key in data/envelope_key.pem; then the serialised
// BaseType. Flag 2 decrypts the message a second time with the same
// decryptor (the opened envelope is kept from one message to the next).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/fuzz_check.h"
#include "support/quiet_log.h"
#include "tavin/lyr/prs/message_decryptor.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace {

const std::string& fuzz_key() {
    static const std::string key = [] {
        std::ifstream in(TAVIN_FUZZ_DATA_DIR "/envelope_key.pem");
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        TAVIN_FUZZ_CHECK(!text.empty(), "the fuzz key is readable");
        return text;
    }();
    return key;
}

void check_decrypted(tavin::lyr::prs::Message_decryptor& decryptor, const tavin::pb::container::v1::BaseType& message) {
    for (const auto& decrypted : decryptor.decrypt(message)) {
        TAVIN_FUZZ_CHECK(decrypted != nullptr, "a decrypted message");
        TAVIN_FUZZ_CHECK(decrypted->read()->IsInitialized(), "a decrypted message is whole");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavin;
    fuzz::quiet_log();
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string key = fuzz_key();
    if (flags & 1) {
        const auto end = rest.find("|KEY|");
        if (end == std::string_view::npos) return 0;
        key = rest.substr(0, end);
        rest.remove_prefix(end + 5);
    }
    pb::container::v1::BaseType message;
    if (!message.ParseFromArray(rest.data(), static_cast<int>(rest.size()))) return 0;

    lyr::prs::Message_decryptor decryptor("fuzz: ");
    if (!decryptor.initialize(key)) {
        TAVIN_FUZZ_CHECK(flags & 1, "the fuzz key initialises");
        return 0;
    }
    check_decrypted(decryptor, message);
    if (flags & 2) check_decrypted(decryptor, message);
    return 0;
}
