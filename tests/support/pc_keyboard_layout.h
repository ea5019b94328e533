// The US PC keyboard: the BIOS key word that typing each printable ASCII character gives
// (scan code of its key in the high byte, the character in the low byte), for 32 to 126, taken
// from the keyboard's table: the main block's keys plain, then with Shift, before the keypad's.
// Tests type text with it, and check the terminal's own key table against it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pc_keyboard.h"

constexpr std::array<uint16_t, 128> ascii_key_words() {
    std::array<uint16_t, 128> words{};
    for (bool keypad : {false, true})
        for (int column = 0; column < 2; ++column)
            for (int key = 0; key < PC_KEY_COUNT; ++key) {
                const uint16_t word = PC_KEY_WORDS[key][column];
                const int c = word & 0xFF;
                if (std::string_view(PC_KEY_NAMES[key]).starts_with("keypad ") == keypad &&
                    c >= 32 && c < 127 && words[c] == 0)
                    words[c] = word;
            }
    return words;
}

inline constexpr std::array<uint16_t, 128> ASCII_KEY_WORDS = ascii_key_words();
