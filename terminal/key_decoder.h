// Terminal input to BIOS key words. Every dialect is understood whatever was asked of the
// terminal: legacy bytes and ESC-prefixed Alt, xterm, VT220, rxvt and Linux console sequences,
// SS3 forms, the kitty protocol's CSI u and modifyOtherKeys' CSI 27;m;k~. The words are the ones
// the classic keyboard service hands over; keys it drops give nothing.
//
// Pure: bytes and the time in, inputs out, so tests need neither a terminal nor a clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "terminal/pc_keys.h"

// A lone ESC is the Esc key once this long has passed without a following byte.
constexpr uint32_t ESC_TIMEOUT_MS = 40;
// A started sequence that stops this long is given up and swallowed.
constexpr uint32_t SEQUENCE_TIMEOUT_MS = 100;
// The longest sequence kept; a longer one is swallowed up to its final byte.
constexpr size_t DECODER_PENDING_MAX = 64;

constexpr uint8_t MOD_SHIFT = 1;
constexpr uint8_t MOD_ALT = 2;
constexpr uint8_t MOD_CTRL = 4;

enum class InputKind : uint8_t {
    nothing,           // a complete sequence that gives no key (F11, a release, a reply we ignore)
    key,               // value: the key word
    kitty_flags,       // the terminal answered the kitty keyboard query; value: its flags
    device_attributes, // the primary device attributes reply: every earlier reply has arrived
};

struct TerminalInput {
    InputKind kind;
    uint16_t value;
};

enum class ParseStatus : uint8_t { complete, needs_more, not_a_key };

struct Parsed {
    ParseStatus status;
    uint8_t length; // bytes taken by complete and not_a_key
    TerminalInput input;
};

// The word the classic keyboard service gives for a key with modifiers (Alt over Ctrl over
// Shift), 0 when it gives none.
uint16_t pc_key_word(PcKey key, uint8_t mods);

// Parses the one input at the start of bytes, elapsed_ms after its first byte arrived.
Parsed parse_input(const uint8_t* bytes, size_t length, uint32_t elapsed_ms);
// How long after its first byte an incomplete input is settled.
uint32_t pending_timeout(const uint8_t* bytes, size_t length);

struct KeyDecoder {
    uint8_t pending[DECODER_PENDING_MAX];
    uint32_t arrived_ms[DECODER_PENDING_MAX]; // when each pending byte was read
    uint8_t length;
    bool skipping; // swallowing an overlong sequence up to its final byte
};

// Bytes read at now_ms; decoded inputs are appended to out.
void decoder_feed(KeyDecoder& decoder, const uint8_t* bytes, size_t count, uint32_t now_ms,
                  std::vector<TerminalInput>& out);
// Settles what has waited long enough by now_ms.
void decoder_settle(KeyDecoder& decoder, uint32_t now_ms, std::vector<TerminalInput>& out);
// Milliseconds from now_ms until decoder_settle has something to do, or -1 when nothing waits.
int decoder_wait_ms(const KeyDecoder& decoder, uint32_t now_ms);
