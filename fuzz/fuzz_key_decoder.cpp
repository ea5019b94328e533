// The key decoder on any bytes: no crash, bounded state, every key a word the keyboard gives, and
// nothing at all from inside a string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/pc_keyboard.h"
#include "terminal/key_decoder.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t C1_ST = 0x9C;

bool allowed_word(uint16_t word) {
    if (word >= 0x80 && word <= 0xFF) // a typed character of code page 437
        return true;
    for (const auto& row : PC_KEY_WORDS)
        for (uint16_t w : row)
            if (w != 0 && w == word)
                return true;
    return false;
}

// The bytes as the contents of a string of a kind they choose (OSC, DCS, APC, PM, SOS; after
// ESC, as a C1 byte or in UTF-8; ended by BEL, ESC \ or C1 ST), in reads they choose, each within
// the settle time of the one before: nothing may come out, and a key typed after it comes through.
void check_string(const uint8_t* data, size_t size, DecoderOptions options) {
    constexpr uint8_t FOLLOWERS[] = {']', 'P', '_', '^', 'X'};
    uint8_t pick = size > 0 ? data[0] : 0;
    uint8_t follower = FOLLOWERS[pick % 5];
    uint8_t c1 = static_cast<uint8_t>(follower + 0x40);
    std::vector<uint8_t> bytes;
    switch (pick / 5 % 3) {
    case 0:
        bytes = {ESC, follower};
        break;
    case 1:
        bytes = {0xC2, c1};
        break;
    default:
        bytes = options.eight_bit ? std::vector<uint8_t>{c1} : std::vector<uint8_t>{0xC2, c1};
        break;
    }
    for (size_t i = 1; i < size; ++i)
        if (data[i] != ESC && data[i] != BEL && data[i] != C1_ST)
            bytes.push_back(data[i]);
    switch (pick / 15 % 3) {
    case 0:
        bytes.push_back(BEL);
        break;
    case 1:
        bytes.insert(bytes.end(), {ESC, '\\'});
        break;
    default:
        if (!options.eight_bit)
            bytes.push_back(0xC2);
        bytes.push_back(C1_ST);
        break;
    }
    KeyDecoder decoder{};
    decoder.options = options;
    std::vector<TerminalInput> out;
    uint32_t now = 0;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] % 7 != 0 && i + 1 < bytes.size())
            continue;
        decoder_feed(decoder, bytes.data() + start, i + 1 - start, now, out);
        start = i + 1;
        now += bytes[i] % 3 * (SKIP_TIMEOUT_MS / 2 - 1);
    }
    if (!out.empty())
        std::abort();
    const uint8_t b = 'b';
    decoder_feed(decoder, &b, 1, now, out);
    if (out.size() != 1 || out[0].kind != InputKind::key || out[0].value != 0x3062)
        std::abort();
}

} // namespace

// The input is a run of reads, each a header byte (low six bits: length; top two: how many
// 30 ms steps after the read before) and its bytes; its last byte picks the decoder's options.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecoderOptions options{};
    if (size > 0) {
        options.eight_bit = (data[size - 1] & 1) != 0;
        options.ctrl_h_is_ctrl_backspace = (data[size - 1] & 2) != 0;
        options.putty_keys = (data[size - 1] & 4) != 0;
    }
    KeyDecoder decoder{};
    decoder.options = options;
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
    check_string(data, size, options);
    return 0;
}
