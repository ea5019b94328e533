// The colour dialog: three key presses choose an item, a background and a foreground.
#include "menus/color_dialog.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "program/config_record.h"

namespace {

struct ColorItem {
    const char* label;
    int16_t ConfigRecord::*field;
    const char* background_word;
    const char* foreground_word;
};

// In the dialog's order, which is not the order of the fields in the record.
constexpr ColorItem COLOR_ITEMS[] = {
    {"1: Normal text color", &ConfigRecord::color_normal, "normal", "normal"},
    {"2: Selected text color", &ConfigRecord::color_selected, "selected", "selected"},
    {"3: Message text color", &ConfigRecord::color_message, "message", "message"},
    {"4: Folded text color", &ConfigRecord::color_folded, "folded", "fold"},
};
constexpr int ITEM_COUNT = 4;

constexpr const char* COLOR_LABELS[16] = {
    " 1 = Black         ", " 2 = Blue          ", " 3 = Green         ", " 4 = Cyan          ",
    " 5 = Red           ", " 6 = Magenta       ", " 7 = Brown         ", " 8 = Light Grey    ",
    " 9 = Dark Grey     ", " a = Light Blue    ", " b = Light Green   ", " c = Light Cyan    ",
    " d = Light Red     ", " e = Light Magenta ", " f = Yellow        ", " g = White         ",
};

// Light grey text on the two dark backgrounds, black text on the others.
constexpr int16_t BACKGROUND_SAMPLES[8] = {0x07, 0x17, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
constexpr int BACKGROUND_COUNT = 8;
constexpr int FOREGROUND_COUNT = 16;

uint8_t character_of(uint16_t word) {
    return static_cast<uint8_t>(word & 0xFF);
}

void put_heading(const char* word, const char* rest) {
    clear_screen();
    new_line();
    put_text("  Choose ");
    put_text(word);
    put_text(rest);
    new_line();
    new_line();
}

// The item chosen on the first screen, or -1. Keys pressed before the screen was complete are
// dropped; later keys are left for the next screens.
int ask_item() {
    clear_screen();
    new_line();
    put_text("  Select the color to alter:");
    new_line();
    new_line();
    for (int i = 0; i < ITEM_COUNT; ++i) {
        put_char(' ');
        put_char(' ');
        set_attribute(current_config.*COLOR_ITEMS[i].field);
        put_text(COLOR_ITEMS[i].label);
        new_line();
        set_attribute(current_config.color_normal);
        if (i < ITEM_COUNT - 1)
            new_line();
    }
    flush_keyboard();
    uint8_t ch = character_of(wait_key());
    if (ch < '1' || ch > '4')
        return -1;
    return ch - '1';
}

// The background index 0 to 7, or -1.
int ask_background(const ColorItem& item) {
    put_heading(item.background_word, " text background color:");
    show_palette(0, 0);
    uint8_t ch = character_of(wait_key());
    if (ch < '1' || ch > '8')
        return -1;
    return ch - '1';
}

// The foreground index 0 to 15, or -1: 1 to 9, then a to g in either case.
int ask_foreground(const ColorItem& item, int16_t background_bits) {
    put_heading(item.foreground_word, " text color:");
    show_palette(-1, background_bits);
    uint8_t ch = character_of(wait_key());
    if (ch >= '1' && ch <= '9')
        return ch - '1';
    uint8_t folded = lower_case_table[ch];
    if (folded >= 'a' && folded <= 'g')
        return folded - 'a' + 9;
    return -1;
}

// False when a screen was answered with a key it does not offer; nothing is stored then.
bool pick_color() {
    int item = ask_item();
    if (item < 0)
        return false;
    int background = ask_background(COLOR_ITEMS[item]);
    if (background < 0)
        return false;
    int16_t background_bits = static_cast<int16_t>(background * 16);
    int foreground = ask_foreground(COLOR_ITEMS[item], background_bits);
    if (foreground < 0)
        return false;
    current_config.*COLOR_ITEMS[item].field = static_cast<int16_t>(background_bits + foreground);
    return true;
}

} // namespace

void choose_colors() {
    if (!pick_color())
        beep();
    set_attribute(current_config.color_normal);
    clear_screen();
}

void show_palette(int16_t foreground_list, int16_t background_bits) {
    int count = foreground_list != 0 ? FOREGROUND_COUNT : BACKGROUND_COUNT;
    for (int i = 0; i < count; ++i) {
        put_text("  ");
        set_attribute(foreground_list != 0 ? static_cast<int16_t>(background_bits + i)
                                           : BACKGROUND_SAMPLES[i]);
        put_text(COLOR_LABELS[i]);
        new_line();
        set_attribute(current_config.color_normal);
    }
}
