// Placeholder until the menus land: waits for the Esc key with the cursor hidden.
#include "menus/main_menu.h"

#include "console/keyboard.h"
#include "console/screen.h"

void run_main_menu() {
    set_cursor_shape(CURSOR_HIDDEN);
    for (;;) {
        flush_keyboard();
        if (read_key() == 0x011B)
            break;
    }
    set_cursor_shape(CURSOR_NORMAL);
}
