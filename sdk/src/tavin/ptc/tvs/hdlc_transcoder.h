#pragma once
// tavin::ptc::tvs::Hdlc_transcoder: turns message bodies into frames of the
// serial control link and a stream of received bytes back into bodies
// (framing in hdlc_frame.h). It knows neither serial ports nor protobuf:
// bytes go in through `encode` and `decode` and come out through three
// signals.
//
// Every frame it makes is an I-frame with sequence number 0 and the address
// of the call. Received frames of any address and kind are delivered, in
// order, each once, when their closing flag arrives; a damaged frame raises
// Error::Decode and drops only its own bytes. Bytes before the first flag
// are dropped. A frame still open past max_receive_size bytes is dropped
// with Error::Decode. Bytes are scanned once, however they are split.
//
// The byte pointers the data signals carry point into the transcoder's own
// buffers and are valid during the emission only.
//
// Not thread-safe: one thread at a time calls `decode`, and one at a time
// `encode`; the two may run at once (their buffers are apart). Slots run in
// the calling thread and may call `encode`.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tavin/core/signal.h"
#include "tavin/ptc/tvs/hdlc_frame.h"

namespace tavin::ptc::tvs {

class Hdlc_transcoder {
public:
    enum class Error : int {
        Decode = 0,  // a damaged frame was received
        Encode = 1,  // making a frame failed
    };

    enum class Outcome : int { None = 0, Incomplete = 1, Damaged = 2, Frame = 3 };

    // What the last decoding pass found.
    struct Result {
        const std::uint8_t* information = nullptr;
        std::uint32_t length = 0;
        std::int32_t start_index = -1;
        std::int32_t end_index = -1;
        std::uint8_t address = 0;
        Outcome outcome = Outcome::None;
    };

    using Encoded_signal = Signal<void(const std::uint8_t*, std::uint32_t)>;
    using Decoded_signal = Signal<void(std::uint8_t, const std::uint8_t*, std::uint32_t)>;
    using Error_signal = Signal<void(Error)>;

    // Bytes of one open frame the receive buffer holds at most.
    static constexpr std::size_t max_receive_size = std::size_t{16} << 20;

    Hdlc_transcoder();
    Hdlc_transcoder(const Hdlc_transcoder&) = delete;
    Hdlc_transcoder& operator=(const Hdlc_transcoder&) = delete;

    // Frames the body as one I-frame with the address and emits it on
    // encoded_signal, or emits Error::Encode. A body longer than 0xFFFFFFFF
    // bytes throws Bad_cast_to.
    void encode(std::uint8_t address, const std::uint8_t* data, std::size_t length);

    // Takes received bytes; emits decoded_signal once per good frame now
    // complete, in order, and Error::Decode per damaged one.
    void decode(const std::uint8_t* data, std::size_t length);

    Encoded_signal& encoded_signal() noexcept { return encoded_signal_; }
    Decoded_signal& decoded_signal() noexcept { return decoded_signal_; }
    Error_signal& error_signal() noexcept { return error_signal_; }

    const Result& last_result() const noexcept { return result_; }
    // Received bytes kept for the frame not yet complete.
    std::size_t pending_bytes() const noexcept { return receive_.size(); }

private:
    void decode_piece(const std::uint8_t* data, std::size_t length);
    void forget_received();

    Hdlc_control encoder_control_;
    Hdlc_decoder_state decoder_state_;
    Hdlc_control decoder_control_;
    std::vector<std::uint8_t> encode_buffer_;
    std::uint32_t encode_length_ = 0;
    std::vector<std::uint8_t> decode_buffer_;
    std::uint32_t decode_length_ = 0;
    Result result_;
    // From the open frame's flag on; what came before is dropped when a
    // pass ends.
    std::vector<std::uint8_t> receive_;
    Encoded_signal encoded_signal_;
    Decoded_signal decoded_signal_;
    Error_signal error_signal_;
};

} // namespace tavin::ptc::tvs
