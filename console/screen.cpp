// The screen writer over the console services.
#include "console/screen.h"

#include <cstring>

#include "program/config_record.h"

namespace {

constexpr ScreenState START_STATE = {
    .width = 80,
    .height = 25,
    .saved_column = 0,
    .saved_row = 0,
    .column = 0,
    .row = 0,
    .attribute = 7,
    .start_mode = 0,
    .active_mode = 0,
};

// Tracked positions count from 0 and the console's from 1: column 0, row 0 goes out as 1, 1.
void follow_cursor() {
    console_goto(static_cast<int16_t>(screen_state.column + 1),
                 static_cast<int16_t>(screen_state.row + 1));
}

} // namespace

ScreenState screen_state = START_STATE;

void screen_reset() {
    screen_state = START_STATE;
}

// No wrap: past the last column the console ignores the move, so every further character lands
// in the last column while `column` keeps counting.
void put_char(int16_t ch) {
    video_write_cell(static_cast<uint8_t>(ch), static_cast<uint8_t>(screen_state.attribute));
    ++screen_state.column;
    follow_cursor();
}

// The same as a put_char for each character, in one call to the console.
void put_text(const char* text) {
    const size_t count = std::strlen(text);
    video_write_run(text, count, static_cast<uint8_t>(screen_state.attribute), screen_state.column,
                    screen_state.row);
    screen_state.column = static_cast<int16_t>(screen_state.column + static_cast<int>(count));
}

// Row stops at height - 1, so at height 25 a line feed on row 24 leaves it at 24.
void new_line() {
    console_control('\r');
    screen_state.column = 0;
    console_control('\n');
    if (screen_state.row < screen_state.height - 1)
        ++screen_state.row;
}

void put_number(int16_t value) {
    put_long(value);
}

// The digits by hand: the menu shows numbers on every key, and printf is slow to warm up.
void put_long(int32_t value) {
    // Room for the longest value: -2147483648 takes eleven characters, and the terminator the
    // twelfth. The digits are filled in from the end.
    char digits[12];
    int at = sizeof digits;
    digits[--at] = '\0';
    // Negated in 64 bits, because the lowest int32_t has no positive counterpart in 32.
    int64_t rest = value < 0 ? -static_cast<int64_t>(value) : value;
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        digits[--at] = '-';
    put_text(digits + at);
}

void put_yes_no(int16_t value) {
    // The blank after "No" makes both answers three cells wide, so that "No" written over "Yes"
    // leaves no letter behind.
    put_text(value != 0 ? "Yes" : "No ");
    new_line();
}

// The state serves put_char and put_text, which pass the attribute with each write; the console
// gets its own copy, so change the attribute through here to keep the two equal.
void set_attribute(int16_t attribute) {
    screen_state.attribute = attribute;
    console_set_attribute(static_cast<uint8_t>(attribute));
}

void clear_screen() {
    console_clear();
    screen_state.row = 0;
    screen_state.column = 0;
}

void beep() {
    console_control('\a');
}

void move_to(int16_t row, int16_t column) {
    screen_state.row = row;
    screen_state.column = column;
    follow_cursor();
}

// There is one slot, so saves do not nest: a second call replaces the first position.
void save_position() {
    screen_state.saved_column = screen_state.column;
    screen_state.saved_row = screen_state.row;
}

void restore_position() {
    move_to(screen_state.saved_row, screen_state.saved_column);
}

// The cursor lines depend on the mode and rows in force now, which is why set_screen_mode calls
// this after its mode change.
void set_cursor_shape(int16_t shape) {
    ConsoleInfo console = console_query();
    if (shape == CURSOR_HIDDEN)
        console_cursor_lines(0x20, 0);
    else if (console.mode == MODE_MONO)
        console_cursor_lines(11, 12);
    else if (console.rows == 43)
        console_cursor_lines(6, 0);
    else
        console_cursor_lines(6, 7);
}

void set_screen_mode(int16_t flags, int16_t force_width, int16_t force_height) {
    clear_screen();
    // Must be read before console_set_mode, since restore_screen_mode goes back to this mode.
    screen_state.start_mode = console_query().mode;
    int16_t mode;
    // Either forced size keeps the mode already in use; otherwise tall wins over wide, and neither
    // flag means 40 columns.
    if (force_width > 0 || force_height > 0)
        mode = screen_state.start_mode;
    else if (flags & TALL_SCREEN)
        mode = MODE_TEXT80_TALL;
    else if (flags & WIDE_SCREEN)
        mode = MODE_TEXT80;
    else
        mode = MODE_TEXT40;
    console_set_mode(mode);

    // Asked again after the change, so mode and size are what the console reports rather than what
    // was requested. A forced size then replaces only its own figure: width 100 with height 0
    // keeps the reported rows.
    ConsoleInfo console = console_query();
    screen_state.active_mode = console.mode;
    screen_state.height = console.rows;
    screen_state.width = console.columns;
    set_attribute(current_config.color_normal);
    clear_screen();
    if (force_width > 0)
        screen_state.width = force_width;
    if (force_height > 0)
        screen_state.height = force_height;
    set_cursor_shape(CURSOR_NORMAL);
}

void restore_screen_mode() {
    console_set_mode(screen_state.start_mode);
    // With the mode unchanged, the cursor goes to the start of the last tracked row, row 24 at
    // height 25; otherwise the screen is cleared.
    if (screen_state.start_mode == screen_state.active_mode)
        move_to(static_cast<int16_t>(screen_state.height - 1), 0);
    else
        clear_screen();
}
