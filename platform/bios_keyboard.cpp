// The type-ahead buffer as a ring of key words, read the way INT 16h functions 00h and 01h do.
#include "platform/bios_keyboard.h"

#include <optional>

#include "platform/host.h"

namespace {

struct KeyboardBuffer {
    uint16_t words[KEYBOARD_BUFFER_CAPACITY];
    int head; // next word to read
    int count;
};

KeyboardBuffer buffer{};

uint16_t peek() {
    return buffer.words[buffer.head];
}

void drop() {
    buffer.head = (buffer.head + 1) % KEYBOARD_BUFFER_CAPACITY;
    --buffer.count;
}

// What function 00h makes of a stored word: keypad Enter and keypad / get their main-keyboard
// scan codes, the gray keys lose their E0 marker, and the enhanced keys (F11, F12, Ctrl+Up and
// the rest) are not delivered at all.
std::optional<uint16_t> classic_word(uint16_t word) {
    uint8_t high = word >> 8;
    uint8_t low = word & 0xFF;
    if (high == 0xE0)
        return static_cast<uint16_t>(((low == 0x0D || low == 0x0A) ? 0x1C00 : 0x3500) | low);
    if (high > 0x84 || (low == 0xF0 && high != 0))
        return std::nullopt;
    if (high != 0 && low == 0xE0)
        return static_cast<uint16_t>(word & 0xFF00);
    return word;
}

} // namespace

uint16_t bios_wait_key() {
    for (;;) {
        while (buffer.count == 0)
            host_wait_for_key();
        std::optional<uint16_t> word = classic_word(peek());
        drop();
        if (word)
            return *word;
    }
}

bool bios_key_waiting() {
    if (buffer.count == 0)
        host_poll_keys();
    // Function 01h throws enhanced words away as it meets them.
    while (buffer.count > 0 && !classic_word(peek()))
        drop();
    return buffer.count > 0;
}

bool bios_store_key(uint16_t word) {
    if (buffer.count == KEYBOARD_BUFFER_CAPACITY)
        return false;
    buffer.words[(buffer.head + buffer.count) % KEYBOARD_BUFFER_CAPACITY] = word;
    ++buffer.count;
    return true;
}

int bios_keys_stored() {
    return buffer.count;
}

void bios_keyboard_reset() {
    buffer = KeyboardBuffer{};
}
