// Base64 text from peers (bytes fields of JSON messages): decoding never
// writes past its capacity, a text that decodes says so consistently, and
// the input's own bytes survive encoding and decoding.

#include <cstdint>
#include <string>
#include <string_view>

#include "support/fuzz_check.h"
#include "tavin/util/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavin;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::string decoded;
    const util::Base64_decoded result = util::base64_decode(input, decoded);
    TAVIN_FUZZ_CHECK(result.bad_length == (input.size() % 4 != 0), "length verdict");
    if (result.ok()) {
        TAVIN_FUZZ_CHECK(decoded.size() == result.size, "decoded size");
        TAVIN_FUZZ_CHECK(decoded.size() <= util::base64_decoded_capacity(input.size()), "capacity");
        // A valid text may carry ignored pad bits; its bytes re-encode to a
        // text of the same length that decodes to the same bytes.
        const std::string again = util::base64_encode(decoded);
        TAVIN_FUZZ_CHECK(again.size() == input.size(), "re-encoded length");
        std::string twice;
        TAVIN_FUZZ_CHECK(util::base64_decode(again, twice).ok() && twice == decoded, "canonical round trip");
    } else if (!result.bad_length) {
        TAVIN_FUZZ_CHECK(result.bad_group < input.size() && result.bad_group % 4 == 0, "bad group offset");
    }

    const std::string text = util::base64_encode(input);
    TAVIN_FUZZ_CHECK(text.size() == util::base64_encoded_size(input.size()), "encoded size");
    std::string back;
    TAVIN_FUZZ_CHECK(util::base64_decode(text, back).ok() && back == input, "round trip");
    return 0;
}
