#pragma once
// The stateless frame coder of the serial control link: one HDLC-like frame
// per message, as PPP frames its packets (RFC 1662):
//
//   7E | address | control | information... | FCS low | FCS high | 7E
//
// Address, information and FCS bytes equal to 0x7E or 0x7D are sent as 0x7D
// followed by the byte XOR 0x20; nothing else is escaped. The control byte
// is never escaped: none of the values made here is 0x7D or 0x7E. The FCS
// is the ones' complement of the FCS-16 (reflected 0x8408, from 0xFFFF)
// over the unescaped address, control and information bytes, low byte
// first; running it over those bytes and both FCS bytes ends on 0xF0B8.
//
// The decoder is resumable: its state carries a partly received frame from
// one call to the next, so bytes arriving in small pieces are scanned once.
// A flag that closes one frame may also open the next, and a flag directly
// after an opening flag opens again (runs of flags and empty frames are
// ignored).
//
// All functions are pure over their arguments and may run on any thread.

#include <cstdint>

namespace tavin::ptc::tvs {

enum class Hdlc_frame_kind : std::uint8_t {
    Information = 0,
    Receive_ready = 1,
    Reject = 2,
};

struct Hdlc_control {
    std::uint8_t address = 0;
    Hdlc_frame_kind kind = Hdlc_frame_kind::Information;
    std::uint8_t sequence_number = 0;  // 3 bits: N(S) of an I-frame, else N(R)
};

// Where a scan stands. Indices count bytes of the source the scan is given.
struct Hdlc_decoder_state {
    bool escape_pending = false;
    std::uint16_t fcs = 0xFFFF;
    std::int32_t start_index = -1;  // the opening flag; -1 before one is seen
    std::int32_t end_index = -1;    // the closing flag; -1 before one is seen
    std::int32_t source_index = 0;  // the next byte to scan
    std::int32_t destination_index = 0;  // values stored (information and FCS)
    std::int32_t value_count = 0;        // values since the opening flag
};

inline constexpr int hdlc_invalid_argument = -22;
inline constexpr int hdlc_no_message = -122;
inline constexpr int hdlc_damaged = -5;

// The flag, escape and the FCS of an undamaged frame's full run.
inline constexpr std::uint8_t hdlc_flag = 0x7E;
inline constexpr std::uint8_t hdlc_escape = 0x7D;
inline constexpr std::uint16_t hdlc_good_fcs = 0xF0B8;
// Flags, address, control and FCS around the information, unescaped.
inline constexpr std::uint32_t hdlc_overhead = 6;
// The same with every escapable field escaped (address and both FCS bytes).
inline constexpr std::uint32_t hdlc_worst_overhead = 9;

// One step of the FCS-16: (fcs >> 8) ^ table[(fcs ^ byte) & 0xFF].
unsigned fcs16_update(unsigned fcs, unsigned char byte) noexcept;

// The control byte of a record: I-frame (N(S) & 7) << 1 | 0x10, RR
// N(R) << 5 | 0x01, REJ N(R) << 5 | 0x09.
std::uint8_t hdlc_control_byte(const Hdlc_control& control) noexcept;
// Classifies a received control byte into kind and sequence number.
void classify_hdlc_control(std::uint8_t byte, Hdlc_control& control) noexcept;

// Frames `source` (information only in an I-frame) into `destination`,
// which must hold source_length + escapes + 9 bytes, and stores the frame's
// length. Returns 0, or hdlc_invalid_argument when the control record, the
// destination or its length is missing, or the source is missing with a
// non-zero length.
int encode_frame(const Hdlc_control* control, const std::uint8_t* source, std::uint32_t source_length,
                 std::uint8_t* destination, std::uint32_t* destination_length) noexcept;

// Scans source[state->source_index, source_length). Information and FCS
// values go to destination[state->destination_index...], so the
// destination must have room for destination_index + the bytes left to
// scan; address and control go to `control`.
// Returns:
// - the index of the closing flag of a good frame, with the information
//   length in *destination_length (the information starts at destination);
// - hdlc_no_message when the source ends first (state keeps the progress,
//   *destination_length = 0);
// - hdlc_damaged for a frame with fewer than four values, a bad FCS or an
//   escape right before its closing flag, *destination_length = the index
//   of its closing flag;
// - hdlc_invalid_argument when a pointer is missing or the state does not
//   fit the source.
// After a frame or a damaged frame, state->end_index is the closing flag;
// the caller reopens there to go on (hdlc_reopen).
int decode_frame(Hdlc_decoder_state* state, Hdlc_control* control, const std::uint8_t* source,
                 std::uint32_t source_length, std::uint8_t* destination, std::uint32_t* destination_length) noexcept;

// A frame opened at `flag_index`, nothing taken yet.
void hdlc_reopen(Hdlc_decoder_state& state, std::int32_t flag_index) noexcept;

} // namespace tavin::ptc::tvs
