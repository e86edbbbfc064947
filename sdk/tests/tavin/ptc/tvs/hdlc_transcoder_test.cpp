// The transcoder as its users see it: what each received byte sequence
// emits, in order, however it is split into chunks.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/hex.h"
#include "tavin/core/exception.h"
#include "tavin/ptc/tvs/hdlc_transcoder.h"

namespace tavin::ptc::tvs {
namespace {

using test::hex_bytes;
using test::to_hex;

// What the signals emitted: "AA:body" per frame (hex, no spaces),
// "decode" or "encode" per error, "|" after each chunk.
class Recorder {
public:
    // Both slots capture this, so a Recorder must stay at the address where it was built: a copied
    // or moved one would leave the slots writing into the old object.
    explicit Recorder(Hdlc_transcoder& transcoder) : transcoder_(transcoder) {
        decoded_ = transcoder.decoded_signal().connect(
            [this](std::uint8_t address, const std::uint8_t* data, std::uint32_t length) {
                std::string body = to_hex(std::string(reinterpret_cast<const char*>(data), length));
                // to_hex puts spaces between the bytes, and they are taken out so that a body
                // reads as one word: 61 62 63 on address 0 becomes "00:616263", an empty body just
                // "00:".
                std::erase(body, ' ');
                events.push_back(to_hex(std::string(1, static_cast<char>(address))) + ":" + body);
            });
        errors_ = transcoder.error_signal().connect([this](Hdlc_transcoder::Error error) {
            events.push_back(error == Hdlc_transcoder::Error::Decode ? "decode" : "encode");
        });
    }

    void feed(const std::string& chunk) {
        transcoder_.decode(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
        // The mark is added after decode returns, so an event in front of it was emitted inside
        // that call. This is how a case shows which chunk completed a frame.
        events.push_back("|");
    }

    // Declared before the connections, so it is destroyed after them and a slot never outlives the
    // list it appends to.
    std::vector<std::string> events;

private:
    Hdlc_transcoder& transcoder_;
    Scoped_connection decoded_;
    Scoped_connection errors_;
};

// Only the 00 and the 61 62 63 reach a decoded slot. The two bytes before the closing flag depend
// on the rest: with 63 changed to 64 and 3F 54 kept, the cases below expect "decode".
const char* const abc = "7E 00 10 61 62 63 3F 54 7E";
const char* const xyz = "7E 01 10 78 79 7A 89 BA 7E";

// An escaped byte is 7D followed by the value with bit 0x20 flipped, so 7D 5E stands for 7E and 7D
// 5D for 7D. The first case cuts between the two bytes of a pair, twice, so the decoder has to
// remember a pending 7D from one call to the next.
TEST(HdlcTranscoder, DecoderEmitsFramesAndErrorsInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> events;
    } cases[] = {
        {"split inside an escape pair",
         {"7E 7D", "5E 10 7D", "5D 7D 5E 09 57 7E"},
         {"|", "|", "7E:7D7E", "|"}},
        {"two frames in one chunk", {std::string(abc) + xyz}, {"00:616263", "01:78797A", "|"}},
        {"shared flag", {"7E 00 10 61 62 63 3F 54 7E 01 10 78 79 7A 89 BA 7E"}, {"00:616263", "01:78797A", "|"}},
        {"garbage before a frame", {"01 02 7D 55", std::string("33 44") + abc}, {"|", "00:616263", "|"}},
        {"flags before a frame", {std::string("7E 7E 7E") + abc}, {"00:616263", "|"}},
        {"two flags alone", {"7E 7E"}, {"|"}},
        {"too few values", {"7E 00 10 7E"}, {"decode", "|"}},
        {"receive-ready frame", {"7E 00 01 CE 1E 7E"}, {"00:", "|"}},
        {"empty information", {"7E 00 10 C6 1F 7E"}, {"00:", "|"}},
        {"damaged then good", {std::string("7E 00 10 61 62 64 3F 54 7E") + abc}, {"decode", "00:616263", "|"}},
        {"damaged sharing its flag with a good one",
         {"7E 00 10 61 62 64 3F 54 7E 01 10 78 79 7A 89 BA 7E"},
         {"decode", "01:78797A", "|"}},
        {"address 0x7E", {"7E 7D 5E 10 7D 5D 7D 5E 09 57 7E"}, {"7E:7D7E", "|"}},
        {"frame completed in a later chunk", {"7E 00 10 61", "62 63 3F", "54 7E"}, {"|", "|", "00:616263", "|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new transcoder for each case: what is left open at the end of one case must not leak
        // into the next, while the chunks of one case share their state.
        Hdlc_transcoder transcoder;
        Recorder recorder(transcoder);
        for (const auto& chunk : c.chunks) recorder.feed(hex_bytes(chunk));
        EXPECT_EQ(recorder.events, c.events);
    }
}

// A random stream of good and damaged frames, garbage, flag runs and shared
// flags gives the same emissions whole and in chunks of any size.
TEST(HdlcTranscoder, ChunkingDoesNotChangeWhatIsDecoded) {
    // The fixed seed makes the stream the same in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string stream;
    Hdlc_transcoder encoder;
    std::string last_frame;
    // The slot copies the frame out, since the loop below changes it before adding it to the
    // stream. It runs inside encode, so last_frame is current as soon as encode returns.
    Scoped_connection keep = encoder.encoded_signal().connect(
        [&](const std::uint8_t* data, std::uint32_t length) { last_frame.assign(reinterpret_cast<const char*>(data), length); });
    for (int i = 0; i < 300; ++i) {
        std::string body(random() % 40, '\0');
        // About one byte in four is 7E or 7D, far more than chance would give, so escape pairs are
        // frequent and small chunks often cut through one.
        for (auto& b : body) b = static_cast<char>(random() % 4 == 0 ? 0x7E - random() % 2 : random());
        encoder.encode(static_cast<std::uint8_t>(random()), reinterpret_cast<const std::uint8_t*>(body.data()),
                       body.size());
        std::string frame = last_frame;
        switch (random() % 6) {
        // The index runs from 1 to size - 2, which spares both flags. Flipping the lowest bit can
        // also make a new flag (7F to 7E) or a new escape (7C to 7D) in the middle of the frame.
        case 0: frame[1 + random() % (frame.size() - 2)] ^= 0x01; break;  // damaged (or unescaped)
        // This relies on the frame before it still ending in its flag, which none of the other
        // changes touches.
        case 1: frame.erase(0, 1); break;                                   // shares the previous flag
        case 2: frame = "\x11\x22" + frame; break;                          // garbage after a flag
        case 3: frame = "\x7E\x7E" + frame; break;                          // flag run
        default: break;
        }
        stream += frame;
    }
    const auto decode_in = [&](std::size_t chunk) {
        Hdlc_transcoder transcoder;
        Recorder recorder(transcoder);
        for (std::size_t at = 0; at < stream.size(); at += chunk) recorder.feed(stream.substr(at, chunk));
        // The number of chunk marks depends on the chunk size, so they must go before two runs can
        // be compared.
        std::erase(recorder.events, "|");
        return recorder.events;
    };
    const auto whole = decode_in(stream.size());
    // Guards against an empty comparison: a decoder that emitted nothing would also give equal
    // lists for every chunk size.
    EXPECT_GT(whole.size(), 200u);
    // Size 1 splits every escape pair and every frame. The larger sizes move the cuts to changing
    // places in the frames.
    for (const std::size_t chunk : {1u, 2u, 3u, 7u, 255u}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(decode_in(chunk), whole);
    }
}

TEST(HdlcTranscoder, OversizedOpenFrameIsDroppedAndDecodingGoesOn) {
    Hdlc_transcoder transcoder;
    Recorder recorder(transcoder);
    recorder.feed(hex_bytes("7E"));
    // The opening flag counts towards the limit, so max_receive_size - 1 filler bytes fill it
    // exactly, still without an error. 55 is neither a flag nor an escape, so nothing closes or
    // shortens the run.
    const std::string filler(Hdlc_transcoder::max_receive_size - 1, '\x55');
    recorder.feed(filler);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"|", "|"}));
    EXPECT_EQ(transcoder.pending_bytes(), Hdlc_transcoder::max_receive_size);
    // The first byte over the limit gives one "decode" and empties the buffer, without waiting for
    // a closing flag.
    recorder.feed("\x55");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"|", "|", "decode", "|"}));
    EXPECT_EQ(transcoder.pending_bytes(), 0u);
    // The rest of the run is garbage; the next flag opens again.
    recorder.feed(std::string(100, '\x55') + hex_bytes(abc));
    EXPECT_EQ(recorder.events.back(), "|");
    // Looked up from the end of the list: the frame must be the last thing emitted before the
    // chunk mark.
    EXPECT_EQ(recorder.events[recorder.events.size() - 2], "00:616263");
}

TEST(HdlcTranscoder, EncodeEmitsOneFrameWithTheAddress) {
    Hdlc_transcoder transcoder;
    std::vector<std::string> frames;
    Scoped_connection keep = transcoder.encoded_signal().connect([&](const std::uint8_t* data, std::uint32_t length) {
        frames.push_back(to_hex(std::string(reinterpret_cast<const char*>(data), length)));
    });
    const std::string abc_body = "abc";
    transcoder.encode(0, reinterpret_cast<const std::uint8_t*>(abc_body.data()), abc_body.size());
    // Both special values in the body, with 7E as the address too: each comes out as a pair, while
    // the flags at the two ends stay single.
    const std::string escaped = hex_bytes("7D 7E");
    transcoder.encode(0x7E, reinterpret_cast<const std::uint8_t*>(escaped.data()), escaped.size());
    // A null pointer is accepted with length 0 and still gives a whole frame, the one the decoder
    // cases read as "00:".
    transcoder.encode(0, nullptr, 0);
    EXPECT_EQ(frames, (std::vector<std::string>{abc, "7E 7D 5E 10 7D 5D 7D 5E 09 57 7E", "7E 00 10 C6 1F 7E"}));

    // One more than a 32-bit length can hold. The length has to be refused before any byte is
    // read, as the buffer really has three bytes, and nothing may be emitted.
    EXPECT_THROW(transcoder.encode(0, reinterpret_cast<const std::uint8_t*>(abc_body.data()), std::size_t{1} << 32),
                 Bad_cast_to);
    EXPECT_EQ(frames.size(), 3u);
}

// Each decoded frame is encoded again on the same transcoder while decode is still at work. Both
// frames come in one chunk, so the second is still to be decoded when the first answer goes out,
// and encode must leave the decoder's state alone.
TEST(HdlcTranscoder, SlotMayEncodeTheAnswerInsideDecode) {
    Hdlc_transcoder transcoder;
    std::vector<std::string> sent;
    Scoped_connection answer = transcoder.decoded_signal().connect(
        [&](std::uint8_t address, const std::uint8_t* data, std::uint32_t length) { transcoder.encode(address, data, length); });
    Scoped_connection write = transcoder.encoded_signal().connect([&](const std::uint8_t* data, std::uint32_t length) {
        sent.push_back(to_hex(std::string(reinterpret_cast<const char*>(data), length)));
    });
    const std::string two = hex_bytes(std::string(abc) + xyz);
    transcoder.decode(reinterpret_cast<const std::uint8_t*>(two.data()), two.size());
    // Decoding and encoding again gives back the same bytes, in the order of arrival.
    EXPECT_EQ(sent, (std::vector<std::string>{abc, xyz}));
}

} // namespace
} // namespace tavin::ptc::tvs
