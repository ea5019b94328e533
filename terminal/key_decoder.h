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

#include "platform/pc_keyboard.h"

// A lone ESC is the Esc key once this long has passed without a following byte.
constexpr uint32_t ESC_TIMEOUT_MS = 40;
// A started sequence that stops this long is given up and swallowed.
constexpr uint32_t SEQUENCE_TIMEOUT_MS = 100;
// The longest sequence kept; a longer one is swallowed up to its final byte.
constexpr size_t DECODER_PENDING_MAX = 64;
// A string (OSC, DCS, APC, PM, SOS) or an overlong sequence that is being swallowed is over once
// no byte has come for this long, terminator or not: what follows is typed again.
constexpr uint32_t SKIP_TIMEOUT_MS = ESC_TIMEOUT_MS;

enum class InputKind : uint8_t {
    nothing,           // a complete sequence that gives no key (F11, a release, a reply we ignore)
    key,               // value: the key word
    kitty_flags,       // the terminal answered the kitty keyboard query; value: its flags
    modify_other_keys, // the terminal answered the modifyOtherKeys query; value: its mode
    device_attributes, // the primary device attributes reply: every earlier reply has arrived
    secondary_attributes, // value: the terminal's kind number, detail: its version
};

// How this terminal's bytes are read; the host sets them once it knows the terminal.
struct DecoderOptions {
    bool eight_bit; // the locale is not UTF-8: the bytes 0x80 to 0x9F are C1 controls
    // The terminal confirmed modifyOtherKeys: Ctrl+H comes as a sequence, so a lone ^H is what
    // xterm sends for Ctrl+Backspace.
    bool ctrl_h_is_ctrl_backspace;
    // PuTTY, with the cursor keys left in normal mode: SS3 A to D are its Ctrl+arrows, SS3 P to S
    // its keypad's top row (F1 to F4 come as CSI 11~ to 14~), CSI 23~ and 24~ Shift+F1 and
    // Shift+F2 (its F11 and F12 send the same, and give nothing on the PC).
    bool putty_keys;
};

struct TerminalInput {
    InputKind kind;
    uint16_t value;
    uint16_t detail = 0;
};

// string_start: a string's introducer; its contents and terminator follow, of any length.
enum class ParseStatus : uint8_t { complete, needs_more, not_a_key, string_start };

struct Parsed {
    ParseStatus status;
    uint8_t length; // bytes taken by complete, not_a_key and string_start
    TerminalInput input;
};

// Parses the one input at the start of bytes, elapsed_ms after its first byte arrived.
Parsed parse_input(const uint8_t* bytes, size_t length, uint32_t elapsed_ms,
                   const DecoderOptions& options);
// How long after its first byte an incomplete input is settled.
uint32_t pending_timeout(const uint8_t* bytes, size_t length);

enum class Skipping : uint8_t {
    nothing,
    sequence, // an overlong sequence, up to its final byte
    string,   // a string, up to ST (ESC \, or C1 ST) or BEL
};

struct KeyDecoder {
    DecoderOptions options;
    uint8_t pending[DECODER_PENDING_MAX];
    uint32_t arrived_ms[DECODER_PENDING_MAX]; // when each pending byte was read
    uint8_t length;
    Skipping skipping;
    uint8_t string_last; // the string's last byte, when it may begin a terminator (ESC, 0xC2)
    uint32_t skipped_ms; // when the last swallowed byte was read
};

// Bytes read at now_ms; decoded inputs are appended to out.
void decoder_feed(KeyDecoder& decoder, const uint8_t* bytes, size_t count, uint32_t now_ms,
                  std::vector<TerminalInput>& out);
// Settles what has waited long enough by now_ms.
void decoder_settle(KeyDecoder& decoder, uint32_t now_ms, std::vector<TerminalInput>& out);
// Milliseconds from now_ms until decoder_settle has something to do, or -1 when nothing waits.
int decoder_wait_ms(const KeyDecoder& decoder, uint32_t now_ms);
