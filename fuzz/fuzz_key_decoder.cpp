// The key decoder on any bytes: no crash, bounded state, and every key a word the keyboard gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/pc_keys.h"

namespace {

bool allowed_word(uint16_t word) {
    if (word >= 0x80 && word <= 0xFF) // a typed character of code page 437
        return true;
    for (const auto& row : PC_KEY_WORDS)
        for (uint16_t w : row)
            if (w != 0 && w == word)
                return true;
    return false;
}

} // namespace

// The input is a run of reads, each a header byte (low six bits: length; top two: how many
// 30 ms steps after the read before) and its bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyDecoder decoder{};
    std::vector<TerminalInput> out;
    uint32_t now = 0;
    size_t i = 0;
    while (i < size) {
        size_t length = data[i] & 0x3F;
        now += (data[i] >> 6) * 30u;
        ++i;
        if (length > size - i)
            length = size - i;
        decoder_feed(decoder, data + i, length, now, out);
        i += length;
        if (decoder.length > DECODER_PENDING_MAX || decoder_wait_ms(decoder, now) > 100)
            std::abort();
    }
    decoder_settle(decoder, now + 1000, out);
    if (decoder.length != 0)
        std::abort();
    for (const TerminalInput& input : out)
        if (input.kind == InputKind::key && !allowed_word(input.value))
            std::abort();
    return 0;
}
