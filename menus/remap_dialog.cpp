// The key remapping dialog: find or add the key's entry, show it, edit its command, apply.
#include "menus/remap_dialog.h"

#include "console/keyboard.h"
#include "console/screen.h"

namespace {

// clang-format off
constexpr const char* COMMAND_LIST[] = {
    "  1:  left                  21: search files          41: open file",
    "  2:  right                 22: search case sens.     42: write file",
    "  3:  word left             23: delete prev char      43: print file",
    "  4:  word right            24: delete next char      44: close file",
    "  5:  start of line         25: delete word           45: view files",
    "  6:  end of line           26: delete line           46: next file",
    "  7:  line up               27: mark block            47: save all and exit",
    "  8:  line down             28: kill                  48: quit",
    "  9:  screen up             29: yank                  49: start macro",
    "  10: screen down           30: lower case word       50: end macro",
    "  11: start of file         31: upper case word       51: play macro",
    "  12: end of file           32: transpose chars       52: repeat key",
    "  13: go to line            33: insert ASCII code     53: command to shell",
    "  14: show position         34: insert <CR>           54: play tetris",
    "  15: match brace           35: insert <TAB>          55: change screen mode",
    "  16: fold                  36: set word wrap",
    "  17: expand folds          37: reformat line",
    "  18: next error            38: toggle insert mode",
    "  19: previous error        39: toggle auto indent",
    "  20: search                40: help",
};
// clang-format on

// The first entry for the key (a damaged file may hold it twice), or a new one with command 0;
// -1 when the key is not bound and the map has no room left.
int find_or_add(KeyCode key) {
    ConfigRecord& config = current_config;
    for (int i = 0; i < config.binding_count; ++i)
        if (config.bindings[i].key == key)
            return i;
    if (config.binding_count >= MAX_BINDINGS)
        return -1;
    int i = config.binding_count++;
    config.bindings[i] = KeyBinding{key, 0};
    return i;
}

// Later entries move down one place each, so the map keeps its order.
void remove_entry(int i) {
    ConfigRecord& config = current_config;
    --config.binding_count;
    for (int j = i; j < config.binding_count; ++j)
        config.bindings[j] = config.bindings[j + 1];
}

void draw_dialog(KeyCode key, CommandNumber command) {
    clear_screen();
    new_line();
    put_text("  Key ");
    put_long(key);
    put_text(" (ascii ");
    put_number(static_cast<int16_t>(key & 0xFF));
    put_text(") is mapped to ");
    put_number(command);
    new_line();
    put_text("  Re-map it to: ");
    save_position();
    new_line();
    new_line();
    for (const char* line : COMMAND_LIST) {
        put_text(line);
        new_line();
    }
}

} // namespace

void remap_key(KeyCode key) {
    int i = find_or_add(key);
    // A full map has no room for another key: refuse it rather than write past the array.
    if (i < 0) {
        beep();
        return;
    }
    KeyBinding& entry = current_config.bindings[i];
    draw_dialog(key, entry.command);

    restore_position();
    set_cursor_shape(CURSOR_NORMAL);
    CommandNumber command = edit_number(entry.command);
    set_cursor_shape(CURSOR_HIDDEN);

    // The editor's commands are 1 to COMMAND_COUNT: a negative number (a wrapped entry, or one
    // from a file) can only be a mistake, so it unbinds like 0 and like anything too large.
    if (command < 1 || command > COMMAND_COUNT) {
        remove_entry(i);
        return;
    }
    entry.command = command;
}
