// The decoder's state between reads: the bytes of one unfinished input, and when each came; or
// the string or overlong sequence being swallowed, which is never kept.
#include "terminal/key_decoder.h"

#include <cstring>

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t C1_ST = 0x9C;
constexpr uint8_t UTF8_C1_LEAD = 0xC2; // U+0080 to U+009F are C2 80 to C2 9F

void consume(KeyDecoder& d, size_t count) {
    std::memmove(d.pending, d.pending + count, d.length - count);
    std::memmove(d.arrived_ms, d.arrived_ms + count, (d.length - count) * sizeof d.arrived_ms[0]);
    d.length = static_cast<uint8_t>(d.length - count);
}

// Puts a byte back in front of the pending ones.
void unshift(KeyDecoder& d, uint8_t byte, uint32_t arrived_ms) {
    if (d.length == DECODER_PENDING_MAX)
        return;
    std::memmove(d.pending + 1, d.pending, d.length);
    std::memmove(d.arrived_ms + 1, d.arrived_ms, d.length * sizeof d.arrived_ms[0]);
    d.pending[0] = byte;
    d.arrived_ms[0] = arrived_ms;
    ++d.length;
}

void stop_skipping(KeyDecoder& d) {
    d.skipping = Skipping::nothing;
    d.string_last = 0;
}

enum class Swallowed : uint8_t {
    yes,
    ended_before,     // the byte is no longer part of it and starts an input of its own
    ended_before_esc, // an ESC that began no ST broke the string: the ESC and the byte start anew
};

// A string ends with ST (ESC \, C1 ST), BEL, or an ESC that starts something else.
Swallowed string_byte(KeyDecoder& d, uint8_t byte) {
    uint8_t last = d.string_last;
    d.string_last = 0;
    if (last == ESC) {
        stop_skipping(d);
        return byte == '\\' ? Swallowed::yes : Swallowed::ended_before_esc;
    }
    bool c1_st = byte == C1_ST && (d.options.eight_bit || last == UTF8_C1_LEAD);
    if (byte == BEL || c1_st) {
        stop_skipping(d);
        return Swallowed::yes;
    }
    if (byte == ESC || byte == UTF8_C1_LEAD)
        d.string_last = byte;
    return Swallowed::yes;
}

// An overlong sequence goes on through its parameters and intermediates to a final byte.
Swallowed sequence_byte(KeyDecoder& d, uint8_t byte) {
    if (byte >= 0x20 && byte < 0x40)
        return Swallowed::yes;
    stop_skipping(d);
    return byte >= 0x40 && byte <= 0x7E ? Swallowed::yes : Swallowed::ended_before;
}

// Swallows pending bytes from the front while they belong to what is being skipped.
void swallow_pending(KeyDecoder& d) {
    while (d.skipping != Skipping::nothing && d.length > 0) {
        uint8_t byte = d.pending[0];
        uint32_t arrived = d.arrived_ms[0];
        uint32_t esc_arrived = d.skipped_ms;
        consume(d, 1);
        d.skipped_ms = arrived;
        Swallowed s =
            d.skipping == Skipping::string ? string_byte(d, byte) : sequence_byte(d, byte);
        if (s == Swallowed::yes)
            continue;
        unshift(d, byte, arrived);
        if (s == Swallowed::ended_before_esc)
            unshift(d, ESC, esc_arrived);
    }
}

// Takes every input that is settled at this moment off the front of the pending bytes.
void drain(KeyDecoder& d, uint32_t now_ms, std::vector<TerminalInput>& out) {
    while (d.length > 0) {
        if (d.skipping != Skipping::nothing) {
            swallow_pending(d);
            continue;
        }
        Parsed p = parse_input(d.pending, d.length, now_ms - d.arrived_ms[0], d.options);
        if (p.status == ParseStatus::needs_more) {
            if (d.length == DECODER_PENDING_MAX) { // too long to be ours: swallow the rest of it
                d.skipped_ms = d.arrived_ms[d.length - 1];
                d.length = 0;
                d.skipping = Skipping::sequence;
            }
            return;
        }
        if (p.status == ParseStatus::string_start) {
            d.skipped_ms = d.arrived_ms[p.length - 1];
            d.skipping = Skipping::string;
            d.string_last = 0;
        } else if (p.status == ParseStatus::complete && p.input.kind != InputKind::nothing) {
            out.push_back(p.input);
        }
        consume(d, p.length > 0 ? p.length : 1);
    }
}

} // namespace

void decoder_feed(KeyDecoder& d, const uint8_t* bytes, size_t count, uint32_t now_ms,
                  std::vector<TerminalInput>& out) {
    decoder_settle(d, now_ms, out);
    for (size_t i = 0; i < count; ++i) {
        d.arrived_ms[d.length] = now_ms;
        d.pending[d.length++] = bytes[i];
        drain(d, now_ms, out);
    }
}

void decoder_settle(KeyDecoder& d, uint32_t now_ms, std::vector<TerminalInput>& out) {
    if (d.skipping != Skipping::nothing && now_ms - d.skipped_ms >= SKIP_TIMEOUT_MS)
        stop_skipping(d); // cut off: whatever comes now is typed
    drain(d, now_ms, out);
}

int decoder_wait_ms(const KeyDecoder& d, uint32_t now_ms) {
    if (d.length == 0) // a skip that runs out gives nothing, so nobody needs to wait for it
        return -1;
    uint32_t elapsed = now_ms - d.arrived_ms[0];
    uint32_t timeout = pending_timeout(d.pending, d.length);
    return elapsed >= timeout ? 0 : static_cast<int>(timeout - elapsed);
}
