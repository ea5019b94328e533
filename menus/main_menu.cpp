// The main menu: draws every setting, reads one key, acts on it, until the Esc key.
#include "menus/main_menu.h"

#include <cstring>

#include "console/keyboard.h"
#include "console/screen.h"
#include "menus/color_dialog.h"
#include "menus/remap_dialog.h"
#include "program/config_record.h"

namespace {

constexpr const char* PRODUCT_NAME = "KOB 1.0";
// Only the Esc key itself ends the menu; Ctrl+[ gives the same character with another scan code.
constexpr KeyCode KEY_ESCAPE = 0x011B;
constexpr int16_t LIST_LIMIT = EXTENSION_LIST_SIZE - 1;

using ListCopy = char[EXTENSION_LIST_SIZE];

// A list from a damaged file may lack its NUL: take at most LIST_LIMIT characters of it, so the
// copy always ends within its 80 bytes and nothing past the field is read.
void copy_list(ListCopy& copy, const ExtensionList& list) {
    size_t length = strnlen(list, LIST_LIMIT);
    std::memcpy(copy, list, length);
    copy[length] = '\0';
}

void put_list_row(const char* line, const ExtensionList& list) {
    ListCopy shown;
    copy_list(shown, list);
    put_text(line);
    put_text(shown);
    new_line();
}

void put_number_row(const char* line, int16_t value) {
    put_text(line);
    put_number(value);
    new_line();
}

void put_size_row(const char* line, int16_t size) {
    put_text(line);
    if (size > 0)
        put_number(size);
    else
        put_text("Off");
    new_line();
}

void put_yes_no_row(const char* line, int16_t value) {
    put_text(line);
    put_yes_no(value);
}

void put_line(const char* text) {
    put_text(text);
    new_line();
}

// Nothing is cleared: the toggles rely on "Yes" and "No " having the same width.
void draw_menu() {
    const ConfigRecord& config = current_config;
    move_to(0, 0);
    new_line();
    put_char(' ');
    put_char(' ');
    put_text(PRODUCT_NAME);
    put_line(" - configuration utility");
    new_line();
    put_yes_no_row("  1: Use wide screen (80 chars)? ", config.flags & WIDE_SCREEN);
    put_yes_no_row("  2: Use tall screen (50 lines)? ", config.flags & TALL_SCREEN);
    put_size_row("  3: Force screen width: ", config.force_width);
    put_size_row("  4: Force screen height: ", config.force_height);
    put_list_row("  5: Binary mode files: ", config.binary_exts);
    put_list_row("  6: Auto fold files: ", config.fold_exts);
    put_list_row("  7: Auto indent on files: ", config.indent_exts);
    put_list_row("  8: Word wrap on files: ", config.wrap_exts);
    put_number_row("  9: Word wrap at column: ", config.wrap_column);
    put_yes_no_row("  a: Case sensitive searches? ", config.case_sensitive);
    put_number_row("  b: Tab size: ", config.tab_size);
    put_yes_no_row("  c: Strip spaces on save? ", config.strip_spaces);
    put_yes_no_row("  d: Print only ASCII characters? ", config.ascii_only_print);
    put_line("  e: Set colors");
    new_line();
    put_line("  Press any key to re-map it");
    put_text("  (there are ");
    put_number(config.binding_count);
    put_line(" keymaps)");
    new_line();
    put_line("  ESC to quit");
    new_line();
}

// Every screen setting change starts again from the mode found at program start.
void apply_screen_mode() {
    restore_screen_mode();
    set_screen_mode(current_config.flags, current_config.force_width, current_config.force_height);
    set_cursor_shape(CURSOR_HIDDEN);
}

void open_field(const char* prompt) {
    clear_screen();
    new_line();
    put_text(prompt);
    set_cursor_shape(CURSOR_NORMAL);
}

void close_field() {
    set_cursor_shape(CURSOR_HIDDEN);
    clear_screen();
}

int16_t edit_setting(const char* prompt, int16_t value) {
    open_field(prompt);
    return edit_number(value);
}

int16_t at_least_one(int16_t value) {
    return value < 1 ? 1 : value;
}

// Works on a copy, so that escape leaves the list as it was whatever was typed. The copy starts
// as zeros: all 80 bytes go back into the record, and the file must hold no stray memory.
void edit_list(const char* prompt, ExtensionList& list) {
    open_field(prompt);
    ListCopy copy{};
    copy_list(copy, list);
    if (edit_field(copy, LIST_LIMIT, text_filter) != FIELD_ESCAPE)
        std::memcpy(list, copy, sizeof copy);
    close_field();
}

void toggle(int16_t& value) {
    value = value != 0 ? 0 : -1;
}

void act_on_item(uint8_t item) {
    ConfigRecord& config = current_config;
    switch (item) {
    case '1':
        config.flags ^= WIDE_SCREEN;
        apply_screen_mode();
        break;
    case '2':
        config.flags ^= TALL_SCREEN;
        apply_screen_mode();
        break;
    case '3':
        config.force_width = edit_setting("  Force screen width (0 for off): ", config.force_width);
        apply_screen_mode();
        break;
    case '4':
        config.force_height =
            edit_setting("  Force screen height (0 for off): ", config.force_height);
        apply_screen_mode();
        break;
    case '5':
        edit_list("  Binary mode files: ", config.binary_exts);
        break;
    case '6':
        edit_list("  Auto fold files: ", config.fold_exts);
        break;
    case '7':
        edit_list("  Auto indent on files: ", config.indent_exts);
        break;
    case '8':
        edit_list("  Word wrap on files: ", config.wrap_exts);
        break;
    case '9':
        config.wrap_column =
            at_least_one(edit_setting("  Word wrap at column: ", config.wrap_column));
        close_field();
        break;
    case 'a':
        toggle(config.case_sensitive);
        break;
    case 'b':
        config.tab_size = at_least_one(edit_setting("  Tab size: ", config.tab_size));
        close_field();
        break;
    case 'c':
        toggle(config.strip_spaces);
        break;
    case 'd':
        toggle(config.ascii_only_print);
        break;
    case 'e':
        choose_colors();
        break;
    }
}

} // namespace

void run_main_menu() {
    set_cursor_shape(CURSOR_HIDDEN);
    for (;;) {
        draw_menu();
        flush_keyboard();
        KeyCode key = read_key();
        uint8_t ch = static_cast<uint8_t>(key & 0xFF);
        uint8_t folded = lower_case_table[ch];
        if (ch >= '1' && ch <= '9') {
            act_on_item(ch);
        } else if (folded >= 'a' && folded <= 'e') {
            act_on_item(folded);
        } else if (key == KEY_ESCAPE) {
            break;
        } else {
            remap_key(key);
            clear_screen();
        }
    }
    set_cursor_shape(CURSOR_NORMAL);
}
