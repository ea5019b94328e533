// The decoder's state between reads: the bytes of one unfinished input, and when each came.
#include "terminal/key_decoder.h"

#include <cstring>

namespace {

void consume(KeyDecoder& d, size_t count) {
    std::memmove(d.pending, d.pending + count, d.length - count);
    std::memmove(d.arrived_ms, d.arrived_ms + count, (d.length - count) * sizeof d.arrived_ms[0]);
    d.length = static_cast<uint8_t>(d.length - count);
}

// Takes every input that is settled at this moment off the front of the pending bytes.
void drain(KeyDecoder& d, uint32_t now_ms, std::vector<TerminalInput>& out) {
    while (d.length > 0) {
        Parsed p = parse_input(d.pending, d.length, now_ms - d.arrived_ms[0]);
        if (p.status == ParseStatus::needs_more) {
            if (d.length == DECODER_PENDING_MAX) { // too long to be ours: swallow the rest of it
                d.length = 0;
                d.skipping = true;
            }
            return;
        }
        if (p.status == ParseStatus::complete && p.input.kind != InputKind::nothing)
            out.push_back(p.input);
        consume(d, p.length > 0 ? p.length : 1);
    }
}

// While skipping, bytes up to a final byte belong to the overlong sequence.
bool skipped(KeyDecoder& d, uint8_t byte) {
    if (!d.skipping)
        return false;
    if (byte >= 0x20 && byte < 0x40)
        return true;
    d.skipping = false;
    return byte >= 0x40 && byte <= 0x7E;
}

} // namespace

void decoder_feed(KeyDecoder& d, const uint8_t* bytes, size_t count, uint32_t now_ms,
                  std::vector<TerminalInput>& out) {
    decoder_settle(d, now_ms, out);
    for (size_t i = 0; i < count; ++i) {
        if (skipped(d, bytes[i]))
            continue;
        d.arrived_ms[d.length] = now_ms;
        d.pending[d.length++] = bytes[i];
        drain(d, now_ms, out);
    }
}

void decoder_settle(KeyDecoder& d, uint32_t now_ms, std::vector<TerminalInput>& out) {
    drain(d, now_ms, out);
}

int decoder_wait_ms(const KeyDecoder& d, uint32_t now_ms) {
    if (d.length == 0)
        return -1;
    uint32_t elapsed = now_ms - d.arrived_ms[0];
    uint32_t timeout = pending_timeout(d.pending, d.length);
    return elapsed >= timeout ? 0 : static_cast<int>(timeout - elapsed);
}
