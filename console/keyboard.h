// Keyboard and field input: key words, the yes/no question, the one-line field editor, number
// fields and the reading of numbers in decimal, octal or hexadecimal.
#pragma once

#include <array>
#include <cstdint>

#include "program/config_record.h"

// The program's own case folding: A to Z become a to z, every other byte stays.
inline constexpr std::array<uint8_t, 256> lower_case_table = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    return table;
}();

// A character filter answers 1 to accept the character (low byte of its argument), 0 to refuse.
using CharFilter = int16_t (*)(int16_t ch);

// Ending keys of edit_field.
constexpr int16_t FIELD_ESCAPE = 27;
constexpr int16_t FIELD_RETURN = 13;
constexpr int16_t FIELD_LINE_FEED = 10;

uint16_t wait_key();
int16_t key_waiting();
void flush_keyboard();
KeyCode read_key();
int16_t ask_yes_no(const char* question);
int16_t edit_field(char* text, int16_t limit, CharFilter filter);
int16_t edit_number(int16_t value);
int16_t parse_number(const char* text);
int16_t number_filter(int16_t ch);
int16_t text_filter(int16_t ch);
