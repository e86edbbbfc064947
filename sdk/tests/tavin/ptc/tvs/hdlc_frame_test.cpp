// The frame coder against published and independent values: RFC 1662's FCS
// (the CRC-16/X-25 check value and crcmod's "x-25" over random inputs), the
// residue of good frames, and fixed frames written out by hand.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/hex.h"
#include "tavin/ptc/tvs/hdlc_frame.h"

namespace tavin::ptc::tvs {
namespace {

using test::hex_bytes;
using test::to_hex;

// The pointer is valid only while the string lives. Even an empty string gives a non-null pointer,
// so zero-length input is not mistaken for a missing argument.
const std::uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Returns the raw register, starting from all ones and without the final complement. That form is
// what hdlc_good_fcs is compared with; a transmitted FCS is its complement, low byte first, so 3F
// 54 in a frame stands for 0x543F.
unsigned fcs_of(const std::string& bytes, unsigned fcs = 0xFFFF) {
    for (const unsigned char b : bytes) fcs = fcs16_update(fcs, b);
    return fcs;
}

// Each body byte can grow to two when escaped, and hdlc_worst_overhead covers the rest of the
// frame. The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::string encode(const Hdlc_control& control, const std::string& body) {
    std::vector<std::uint8_t> out(body.size() * 2 + hdlc_worst_overhead);
    std::uint32_t length = 0;
    EXPECT_EQ(encode_frame(&control, bytes_of(body), static_cast<std::uint32_t>(body.size()), out.data(), &length), 0);
    return std::string(out.begin(), out.begin() + length);
}

struct Decoded {
    int result;
    Hdlc_control control;
    std::string information;
};

// Decodes with a fresh state, so reading starts at the first byte. The control fields and the
// length are preset to values that no vector expects; a matching result therefore means that the
// decoder wrote them. Removing escapes never lengthens the data, so a buffer of the frame's size
// is enough.
Decoded decode_whole(const std::string& frame) {
    Hdlc_decoder_state state;
    Decoded decoded{0, {0xAA, Hdlc_frame_kind::Reject, 7}, {}};
    std::vector<std::uint8_t> out(frame.size());
    std::uint32_t length = 99;
    decoded.result = decode_frame(&state, &decoded.control, bytes_of(frame), static_cast<std::uint32_t>(frame.size()),
                                  out.data(), &length);
    if (decoded.result >= 0) decoded.information.assign(out.begin(), out.begin() + length);
    return decoded;
}

struct Vector {
    std::uint8_t address;
    std::string body;
    std::string frame;
};

// In the last row the address and both body bytes need escaping: each is sent as 7D and then the
// byte XOR 20, so 7E becomes 7D 5E. The FCS is computed over the bytes before escaping.
const Vector vectors[] = {
    {0x00, "61 62 63", "7E 00 10 61 62 63 3F 54 7E"},
    {0x00, "", "7E 00 10 C6 1F 7E"},
    {0x7E, "7D 7E", "7E 7D 5E 10 7D 5D 7D 5E 09 57 7E"},
};

TEST(HdlcFrame, VectorsEncodeToTheirFramesAndDecodeBack) {
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.frame);
        const std::string frame = hex_bytes(v.frame);
        EXPECT_EQ(to_hex(encode({v.address, Hdlc_frame_kind::Information, 0}, hex_bytes(v.body))), v.frame);
        const auto decoded = decode_whole(frame);
        // On success the result is the index of the closing flag: 8 for the nine-byte first frame.
        EXPECT_EQ(decoded.result, static_cast<int>(frame.size()) - 1);
        EXPECT_EQ(decoded.control.address, v.address);
        EXPECT_EQ(decoded.control.kind, Hdlc_frame_kind::Information);
        EXPECT_EQ(decoded.control.sequence_number, 0);
        EXPECT_EQ(to_hex(decoded.information), v.body);
    }
}

TEST(HdlcFrame, FcsMatchesTheCheckValueAndLeavesTheResidue) {
    // The complement of an unsigned int also sets the bits above the sixteenth, so it is masked
    // before comparing.
    EXPECT_EQ(~fcs_of("123456789") & 0xFFFF, 0x906Eu);
    // Address, control, information and both FCS bytes, unescaped.
    EXPECT_EQ(fcs_of(hex_bytes("00 10 61 62 63 3F 54")), hdlc_good_fcs);
    EXPECT_EQ(fcs_of(hex_bytes("7E 10 7D 7E 09 57")), hdlc_good_fcs);
}

// The fixed seed gives the same inputs on each run, with lengths from 0 to 299. The script
// receives each input as one hex argument, without blanks, and has to answer with one line per
// input in the same order.
TEST(HdlcFrame, FcsMatchesCrcmodX25OverRandomInputs) {
    std::mt19937 random(25);
    std::vector<std::string> inputs;
    std::vector<std::string> arguments{std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/ptc/tvs/x25_oracle.py"};
    for (int i = 0; i < 100; ++i) {
        std::string input(random() % 300, '\0');
        for (auto& c : input) c = static_cast<char>(random());
        inputs.push_back(input);
        std::string hex = to_hex(input);
        std::erase(hex, ' ');
        arguments.push_back(hex);
    }
    test::Child_process oracle(test::debian_python(), arguments);
    const auto lines = oracle.read_all(std::chrono::seconds(20));
    // Stops the test on a mismatch, since the loop below indexes `lines` by input.
    ASSERT_EQ(lines.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        char ours[8];
        // Four lower-case digits with leading zeros, because the comparison with the script's line
        // is by text.
        std::snprintf(ours, sizeof ours, "%04x", ~fcs_of(inputs[i]) & 0xFFFF);
        EXPECT_EQ(ours, lines[i]) << "input " << i << " of " << inputs[i].size() << " bytes";
    }
    EXPECT_EQ(oracle.wait(), 0);
}

// The sequence number sits in different bits for each group. Information frames hold it from bit
// 1, so 5 gives 0x10 + 0x0A = 0x1A. Supervisory frames hold it from bit 5, so 3 gives 0x01 + 0x60
// = 0x61 and a reject with 7 gives 0x09 + 0xE0 = 0xE9.
TEST(HdlcFrame, ControlBytesOfEachKindAndBack) {
    struct Case {
        Hdlc_frame_kind kind;
        std::uint8_t sequence;
        std::uint8_t byte;
    } cases[] = {
        {Hdlc_frame_kind::Information, 0, 0x10}, {Hdlc_frame_kind::Information, 5, 0x1A},
        {Hdlc_frame_kind::Receive_ready, 0, 0x01}, {Hdlc_frame_kind::Receive_ready, 3, 0x61},
        {Hdlc_frame_kind::Reject, 0, 0x09},        {Hdlc_frame_kind::Reject, 7, 0xE9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(hdlc_control_byte({0, c.kind, c.sequence}), c.byte);
        Hdlc_control back;
        classify_hdlc_control(c.byte, back);
        EXPECT_EQ(back.kind, c.kind);
        EXPECT_EQ(back.sequence_number, c.sequence);
    }
    // Bits 2-3 other than 0 and 2 are a reject too.
    Hdlc_control other;
    classify_hdlc_control(0x05, other);
    EXPECT_EQ(other.kind, Hdlc_frame_kind::Reject);
    // A supervisory frame carries no information, whatever it is given.
    EXPECT_EQ(to_hex(encode({0, Hdlc_frame_kind::Receive_ready, 0}, "abc")), "7E 00 01 CE 1E 7E");
}

TEST(HdlcFrame, MissingArgumentsAreRefused) {
    const Hdlc_control control;
    std::uint8_t out[16];
    std::uint32_t length = 0;
    const std::uint8_t body[] = {1, 2, 3};
    EXPECT_EQ(encode_frame(nullptr, body, 3, out, &length), hdlc_invalid_argument);
    EXPECT_EQ(encode_frame(&control, body, 3, nullptr, &length), hdlc_invalid_argument);
    EXPECT_EQ(encode_frame(&control, body, 3, out, nullptr), hdlc_invalid_argument);
    EXPECT_EQ(encode_frame(&control, nullptr, 3, out, &length), hdlc_invalid_argument);
    // A null body is accepted when its length is 0. The six bytes are two flags, address, control
    // and the FCS.
    EXPECT_EQ(encode_frame(&control, nullptr, 0, out, &length), 0);
    EXPECT_EQ(length, 6u);

    Hdlc_decoder_state state;
    Hdlc_control decoded;
    // A good frame, so each refusal below can only come from the one argument that is missing.
    const std::uint8_t frame[] = {0x7E, 0x00, 0x10, 0xC6, 0x1F, 0x7E};
    EXPECT_EQ(decode_frame(nullptr, &decoded, frame, 6, out, &length), hdlc_invalid_argument);
    EXPECT_EQ(decode_frame(&state, nullptr, frame, 6, out, &length), hdlc_invalid_argument);
    EXPECT_EQ(decode_frame(&state, &decoded, nullptr, 6, out, &length), hdlc_invalid_argument);
    EXPECT_EQ(decode_frame(&state, &decoded, frame, 6, nullptr, &length), hdlc_invalid_argument);
    EXPECT_EQ(decode_frame(&state, &decoded, frame, 6, out, nullptr), hdlc_invalid_argument);
    // The state carries the read position from call to call. A position of 7 lies beyond the six
    // bytes given, and the call is refused although no pointer is null.
    state.source_index = 7;
    EXPECT_EQ(decode_frame(&state, &decoded, frame, 6, out, &length), hdlc_invalid_argument);
}

// Input without a complete frame gives hdlc_no_message, and so do two flags in a row, since
// nothing lies between them. Damage is reported only once a closing flag has ended a frame with
// content.
TEST(HdlcFrame, DecodeReportsIncompleteAndDamagedFrames) {
    struct Case {
        const char* bytes;
        int result;
    } cases[] = {
        {"", hdlc_no_message},
        {"01 02 03", hdlc_no_message},
        {"7E 00 10 61", hdlc_no_message},
        {"7E 7E", hdlc_no_message},
        {"7E 00 10 7E", hdlc_damaged},               // fewer than four values
        {"7E 00 10 61 62 64 3F 54 7E", hdlc_damaged},  // one byte changed
        {"7E 00 10 C6 1F 7D 7E", hdlc_damaged},        // escape before the flag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string bytes = hex_bytes(c.bytes);
        Hdlc_decoder_state state;
        Hdlc_control control;
        // One byte more than the input, because an empty vector may return a null pointer, and the
        // decoder would refuse that as a missing argument.
        std::vector<std::uint8_t> out(bytes.size() + 1);
        std::uint32_t length = 99;
        const int result = decode_frame(&state, &control, bytes_of(bytes),
                                        static_cast<std::uint32_t>(bytes.size()), out.data(), &length);
        EXPECT_EQ(result, c.result);
        // A damaged frame gives the index of its closing flag.
        EXPECT_EQ(length, c.result == hdlc_damaged ? bytes.size() - 1 : 0u);
    }
}

} // namespace
} // namespace tavin::ptc::tvs
