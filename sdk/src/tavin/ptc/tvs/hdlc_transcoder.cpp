/*
 * Wraps the stateless frame coder with growing buffers and signals, one independent path per
 * direction. Encoding sizes its buffer for the worst case, frames the body in one go and emits it.
 * Decoding appends each piece to a receive buffer, lets the resumable scanner drain the frames
 * that are complete, then cuts the buffer back to the open frame. The scanner's indices count from
 * the start of that buffer, so whatever moves its bytes must move the indices too.
 */
#include "tavin/ptc/tvs/hdlc_transcoder.h"

#include <algorithm>

#include "tavin/core/exception.h"

namespace tavin::ptc::tvs {

Hdlc_transcoder::Hdlc_transcoder() = default;

void Hdlc_transcoder::encode(std::uint8_t address, const std::uint8_t* data, std::size_t length) {
    const std::uint32_t body = cast_to<std::uint32_t>(length);
    std::size_t escapes = 0;
    for (std::size_t i = 0; i < length; ++i) escapes += (data[i] == hdlc_flag) | (data[i] == hdlc_escape);
    // A body of 7E 01 needs at most 2 + 1 + 9 = 12 bytes. The cast also catches a body that fits
    // 32 bits but whose escaped size does not.
    const std::uint32_t worst = cast_to<std::uint32_t>(std::size_t{body} + escapes + hdlc_worst_overhead);
    if (encode_buffer_.size() < worst) encode_buffer_.resize(worst);
    encoder_control_.address = address;
    encoder_control_.kind = Hdlc_frame_kind::Information;
    std::uint32_t written = 0;
    if (encode_frame(&encoder_control_, data, body, encode_buffer_.data(), &written) != 0) {
        encode_length_ = 0;
        error_signal_(Error::Encode);
        return;
    }
    encode_length_ = written;
    encoded_signal_(encode_buffer_.data(), written);
}

void Hdlc_transcoder::decode(const std::uint8_t* data, std::size_t length) {
    if (length == 0) return;
    check_pointer(data);
    // Pieces within the bound keep every index within 32 bits.
    while (length > 0) {
        const std::size_t piece = std::min(length, max_receive_size);
        decode_piece(data, piece);
        data += piece;
        length -= piece;
    }
}

void Hdlc_transcoder::decode_piece(const std::uint8_t* data, std::size_t length) {
    // Appending leaves the saved indices valid, and growing the decode buffer keeps values already
    // stored for the open frame.
    receive_.insert(receive_.end(), data, data + length);
    // Values of the open frame come from its own bytes, so the receive
    // buffer's length is room enough.
    if (decode_buffer_.size() < receive_.size()) decode_buffer_.resize(receive_.size());
    const std::uint32_t size = cast_to<std::uint32_t>(receive_.size());
    for (;;) {
        std::uint32_t length_out = 0;
        const int found = decode_frame(&decoder_state_, &decoder_control_, receive_.data(), size,
                                       decode_buffer_.data(), &length_out);
        if (found >= 0) {
            // Filled before the reopening, which overwrites both indices.
            result_ = {decode_buffer_.data(), length_out, decoder_state_.start_index, decoder_state_.end_index,
                       decoder_control_.address, Outcome::Frame};
            decode_length_ = length_out;
            // The closing flag opens the next frame; reopened before the
            // emission so that a slot's failure cannot deliver it twice.
            hdlc_reopen(decoder_state_, found);
            decoded_signal_(result_.address, result_.information, result_.length);
            continue;
        }
        if (found == hdlc_damaged) {
            result_ = {nullptr, 0, decoder_state_.start_index, decoder_state_.end_index, decoder_control_.address,
                       Outcome::Damaged};
            decode_length_ = 0;
            // The damaged frame's closing flag may open a good one, so scanning resumes from it.
            hdlc_reopen(decoder_state_, decoder_state_.end_index);
            error_signal_(Error::Decode);
            continue;
        }
        // A pass that runs to its end leaves None or Incomplete; slots see Frame or Damaged during
        // the emission.
        result_ = {nullptr, 0, decoder_state_.start_index, -1, 0,
                   decoder_state_.start_index < 0 ? Outcome::None : Outcome::Incomplete};
        break;
    }
    // Keep the open frame from its flag on, nothing before it.
    const std::int32_t start = decoder_state_.start_index;
    if (start < 0) {
        receive_.clear();
        decoder_state_.source_index = 0;
    } else if (start > 0) {
        receive_.erase(receive_.begin(), receive_.begin() + start);
        // With 10 bytes scanned and the flag at 7, three bytes stay and source_index drops from 10
        // to 3. destination_index stays, since it counts stored values.
        decoder_state_.source_index -= start;
        decoder_state_.start_index = 0;
    }
    // Checked after the cut, so finished frames do not count. Once dropped, the frame's remaining
    // bytes are skipped up to the next flag.
    if (receive_.size() > max_receive_size) {
        forget_received();
        error_signal_(Error::Decode);
    }
}

void Hdlc_transcoder::forget_received() {
    receive_.clear();
    decoder_state_ = Hdlc_decoder_state{};
    decode_length_ = 0;
}

} // namespace tavin::ptc::tvs
