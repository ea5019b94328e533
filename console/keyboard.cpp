// Keyboard input and the field editors.
#include "console/keyboard.h"

#include <cstdio>
#include <cstring>

#include "console/screen.h"
#include "platform/bios_keyboard.h"

namespace {

// Compared as whole key words, so a key that gives character 7 or 3 with another scan code does
// not cancel.
constexpr KeyCode KEY_CTRL_G = 0x2207;
constexpr KeyCode KEY_CTRL_C = 0x2E03;
// Ten characters and the closing NUL fit the 12-byte buffer of edit_number; raise both together.
constexpr int16_t NUMBER_FIELD_LIMIT = 10;

uint8_t character_of(KeyCode key) {
    return static_cast<uint8_t>(key & 0xFF);
}

} // namespace

uint16_t wait_key() {
    return bios_wait_key();
}

int16_t key_waiting() {
    return bios_key_waiting() ? 1 : 0;
}

void flush_keyboard() {
    while (key_waiting() != 0)
        wait_key();
}

// The cast to int16_t makes words from 0x8000 up negative: 0x8400 becomes -31744.
KeyCode read_key() {
    return static_cast<int16_t>(wait_key());
}

// Answers -1 for yes and 0 for no. The cancel keys and Esc count as no and echo nothing; any other
// key beeps and the wait goes on.
int16_t ask_yes_no(const char* question) {
    put_text(question);
    put_text(" [Y/N]? ");
    for (;;) {
        KeyCode key = read_key();
        if (key == KEY_CTRL_G || key == KEY_CTRL_C)
            return 0;
        uint8_t ch = character_of(key);
        if (ch == 27)
            return 0;
        if (lower_case_table[ch] == 'n') {
            put_char(ch);
            return 0;
        }
        if (lower_case_table[ch] == 'y') {
            put_char(ch);
            return -1;
        }
        beep();
    }
}

// Edits text in place, so it needs room for limit + 1 bytes and must arrive NUL-terminated. Typed
// changes stay in it even after FIELD_ESCAPE; a caller that wants the old text back must keep it.
int16_t edit_field(char* text, int16_t limit, CharFilter filter) {
    int16_t length = static_cast<int16_t>(std::strlen(text));
    put_text(text);
    for (;;) {
        KeyCode key = read_key();
        uint8_t ch = (key == KEY_CTRL_G || key == KEY_CTRL_C) ? 27 : character_of(key);
        if (ch == FIELD_ESCAPE || ch == FIELD_RETURN || ch == FIELD_LINE_FEED)
            return ch;
        if (ch == '\b') {
            if (length == 0) {
                beep();
                continue;
            }
            // console_control leaves the tracked column alone, so it is lowered by hand. From
            // column 5: back to 4, the blank advances to 5, then back to 4 for the next character.
            console_control('\b');
            --screen_state.column;
            put_char(' ');
            console_control('\b');
            --screen_state.column;
            --length;
            text[length] = '\0';
        } else if (length < limit && filter(ch) != 0) {
            put_char(ch);
            text[length] = static_cast<char>(ch);
            ++length;
            text[length] = '\0';
        } else {
            beep();
        }
    }
}

int16_t edit_number(int16_t value) {
    char text[12] = "";
    // Zero and negative values start as an empty field, and Return on that gives 0; only escape
    // keeps a negative value.
    if (value > 0)
        std::snprintf(text, sizeof text, "%d", value);
    int16_t ending = edit_field(text, NUMBER_FIELD_LIMIT, number_filter);
    if (ending == FIELD_ESCAPE)
        return value;
    return parse_number(text);
}

// Reads up to the first character that is no digit of the base: "0x1F" gives 31, "017" gives 15,
// "12a" gives 12, and the empty text gives 0.
int16_t parse_number(const char* text) {
    int base = 10;
    const char* p = text;
    if (p[0] == '0' && p[1] == 'x') {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
        p += 1;
    }
    uint16_t result = 0;
    for (; *p != '\0'; ++p) {
        uint8_t l = lower_case_table[static_cast<uint8_t>(*p)];
        int digit;
        if (l >= '0' && l <= (base == 8 ? '7' : '9'))
            digit = l - '0';
        else if (base == 16 && l >= 'a' && l <= 'f')
            digit = l - 'a' + 10;
        else
            break;
        // Wraps at 65536 without an error, and the return turns the upper half negative: "40000"
        // gives -25536.
        result = static_cast<uint16_t>(result * base + digit);
    }
    return static_cast<int16_t>(result);
}

// Sees one character without its position, so "1x2" can be typed; parse_number then stops at the x
// and gives 1.
int16_t number_filter(int16_t ch) {
    uint8_t l = lower_case_table[static_cast<uint8_t>(ch)];
    return ((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || l == 'x') ? 1 : 0;
}

int16_t text_filter(int16_t ch) {
    uint8_t c = static_cast<uint8_t>(ch);
    return (c >= 33 && c <= 126) ? 1 : 0;
}
