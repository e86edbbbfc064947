/*
 * Packs one message into an HDLC frame and finds frames in a received byte buffer. Both directions
 * run the same 16-bit check sum over the unescaped bytes, so encode_frame and decode_frame must
 * agree on byte order and escaping. decode_frame keeps its progress in Hdlc_decoder_state, whose
 * indexes count from the start of the source buffer: a later call must pass the same bytes again
 * with new ones appended, and the same destination. After a frame has ended, hdlc_reopen at its
 * closing flag starts the next one, as one flag may serve both.
 */
#include "tavin/ptc/tvs/hdlc_frame.h"

#include <array>
#include <cstring>
#include <limits>

namespace tavin::ptc::tvs {

namespace {

// RFC 1662's table for the reflected polynomial 0x8408.
constexpr std::array<std::uint16_t, 256> make_fcs_table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = b;
        // Lowest bit first: for b = 1 the first round gives 0x8408 and the eighth 0x1189, which is
        // table[1].
        for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ 0x8408 : v >> 1;
        table[b] = static_cast<std::uint16_t>(v);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> fcs_table = make_fcs_table();

inline unsigned step(unsigned fcs, std::uint8_t byte) noexcept { return (fcs >> 8) ^ fcs_table[(fcs ^ byte) & 0xFF]; }

inline bool needs_escape(std::uint8_t byte) noexcept { return byte == hdlc_flag || byte == hdlc_escape; }

// The XOR with 0x20 is undone by the same XOR in decode_frame. Writes one or two bytes and returns
// the new end.
inline std::uint8_t* put_escaped(std::uint8_t* out, std::uint8_t byte) noexcept {
    if (needs_escape(byte)) {
        *out++ = hdlc_escape;
        *out++ = byte ^ 0x20;
    } else {
        *out++ = byte;
    }
    return out;
}

} // namespace

unsigned fcs16_update(unsigned fcs, unsigned char byte) noexcept { return step(fcs, byte); }

// Sequence numbers wrap at 8. Number 3 gives 0x16 for Information, 0x61 for Receive_ready and 0x69
// for Reject; classify_hdlc_control turns these back.
std::uint8_t hdlc_control_byte(const Hdlc_control& control) noexcept {
    const unsigned sequence = control.sequence_number & 7u;
    switch (control.kind) {
    case Hdlc_frame_kind::Information: return static_cast<std::uint8_t>((sequence << 1) | 0x10);
    case Hdlc_frame_kind::Receive_ready: return static_cast<std::uint8_t>((sequence << 5) | 0x01);
    case Hdlc_frame_kind::Reject: return static_cast<std::uint8_t>((sequence << 5) | 0x09);
    }
    return 0;
}

void classify_hdlc_control(std::uint8_t byte, Hdlc_control& control) noexcept {
    if ((byte & 1) == 0) {
        control.kind = Hdlc_frame_kind::Information;
        control.sequence_number = (byte >> 1) & 7;
    } else {
        // Bits 2 and 3 decide: 0x61 has them at 0, 0x69 at 2. Every value other than 0 counts as
        // Reject.
        control.kind = ((byte >> 2) & 3) == 0 ? Hdlc_frame_kind::Receive_ready : Hdlc_frame_kind::Reject;
        control.sequence_number = (byte >> 5) & 7;
    }
}

// No capacity is passed in, so the destination must have room for the worst case, in which
// address, payload and check sum are all escaped: 2 * source_length + 9 bytes. Frames other than
// Information ignore the source.
int encode_frame(const Hdlc_control* control, const std::uint8_t* source, std::uint32_t source_length,
                 std::uint8_t* destination, std::uint32_t* destination_length) noexcept {
    if (!control || !destination || !destination_length || (!source && source_length != 0))
        return hdlc_invalid_argument;
    std::uint8_t* out = destination;
    *out++ = hdlc_flag;
    unsigned fcs = 0xFFFF;
    fcs = step(fcs, control->address);
    out = put_escaped(out, control->address);
    const std::uint8_t control_byte = hdlc_control_byte(*control);
    // Needs no escape: the byte is either 0x10 to 0x1E or has 0x01 or 0x09 in its low five bits,
    // so it cannot be HDLC's 0x7E or 0x7D.
    fcs = step(fcs, control_byte);
    *out++ = control_byte;
    if (control->kind == Hdlc_frame_kind::Information) {
        for (std::uint32_t i = 0; i < source_length; ++i) {
            const std::uint8_t byte = source[i];
            fcs = step(fcs, byte);
            if (needs_escape(byte)) {
                *out++ = hdlc_escape;
                *out++ = byte ^ 0x20;
            } else {
                *out++ = byte;
            }
        }
    }
    // Sent inverted and low byte first, so that a receiver running the sum over these two bytes as
    // well ends at one constant, hdlc_good_fcs.
    fcs = ~fcs & 0xFFFF;
    out = put_escaped(out, static_cast<std::uint8_t>(fcs & 0xFF));
    out = put_escaped(out, static_cast<std::uint8_t>(fcs >> 8));
    *out++ = hdlc_flag;
    *destination_length = static_cast<std::uint32_t>(out - destination);
    return 0;
}

void hdlc_reopen(Hdlc_decoder_state& state, std::int32_t flag_index) noexcept {
    state.escape_pending = false;
    state.fcs = 0xFFFF;
    state.start_index = flag_index;
    state.end_index = -1;
    state.source_index = flag_index + 1;
    state.destination_index = 0;
    state.value_count = 0;
}

int decode_frame(Hdlc_decoder_state* state, Hdlc_control* control, const std::uint8_t* source,
                 std::uint32_t source_length, std::uint8_t* destination, std::uint32_t* destination_length) noexcept {
    if (!state || !control || !source || !destination || !destination_length) return hdlc_invalid_argument;
    // Positions are kept as int32, which limits the length. A source_index equal to source_length
    // is valid and means no new bytes.
    if (source_length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        state->source_index < 0 || static_cast<std::uint32_t>(state->source_index) > source_length ||
        state->destination_index < 0)
        return hdlc_invalid_argument;
    *destination_length = 0;

    std::uint32_t i = static_cast<std::uint32_t>(state->source_index);
    bool escape = state->escape_pending;
    unsigned fcs = state->fcs;
    std::int32_t stored = state->destination_index;
    std::int32_t values = state->value_count;
    const auto save = [&] {
        state->escape_pending = escape;
        state->fcs = static_cast<std::uint16_t>(fcs);
        state->source_index = static_cast<std::int32_t>(i);
        state->destination_index = stored;
        state->value_count = values;
    };

    while (i < source_length) {
        if (state->start_index < 0) {
            const void* flag = std::memchr(source + i, hdlc_flag, source_length - i);
            if (!flag) {
                i = source_length;
                break;
            }
            i = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(flag) - source);
            hdlc_reopen(*state, static_cast<std::int32_t>(i));
            // hdlc_reopen resets only the state; the local copies must follow, or save would write
            // the old values back.
            escape = false;
            fcs = 0xFFFF;
            stored = 0;
            values = 0;
            ++i;
            continue;
        }
        const std::uint8_t byte = source[i];
        // Tested before the escape is applied, since a flag is never data: one right after an
        // escape byte ends the frame as damaged.
        if (byte == hdlc_flag) {
            if (values == 0 && !escape) {
                // A repeated flag: the frame opens again here.
                state->start_index = static_cast<std::int32_t>(i++);
                continue;
            }
            // `i` still points at the flag, so until hdlc_reopen is called another call ends at
            // this same flag again.
            save();
            state->end_index = static_cast<std::int32_t>(i);
            // Four values are the least a frame has: address, control and two check sum bytes. For
            // a damaged frame the length output carries the flag's index instead.
            if (escape || values < 4 || fcs != hdlc_good_fcs) {
                *destination_length = i;
                return hdlc_damaged;
            }
            *destination_length = static_cast<std::uint32_t>(stored - 2);
            return static_cast<int>(i);
        }
        ++i;
        if (byte == hdlc_escape) {
            escape = true;
            continue;
        }
        const std::uint8_t value = escape ? byte ^ 0x20 : byte;
        escape = false;
        fcs = step(fcs, value);
        // Control and payload are written before the check sum is known, so they count only once a
        // frame end has been returned.
        if (values >= 2)
            destination[stored++] = value;
        else if (values == 0)
            control->address = value;
        else
            classify_hdlc_control(value, *control);
        ++values;
    }
    // The input ended inside a frame or before a first flag; a pending escape is kept for the next
    // call.
    save();
    return hdlc_no_message;
}

} // namespace tavin::ptc::tvs
