// The main routine: load or defaults, video mode, menu loop, save question, restore.
#include "program/main_routine.h"

#include <cstring>

#include "config_file/config_io.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "menus/main_menu.h"
#include "platform/dos_files.h"
#include "program/config_record.h"
#include "program/errors.h"

namespace {

// Drawn before the video mode is set, in the mode found at start.
void show_load_error() {
    clear_screen();
    new_line();
    put_text("  Error reading KOB.CFG");
    new_line();
    put_char(' ');
    put_char(' ');
    put_text(error_text(error_number));
    new_line();
    put_text("  The default configuration will be used");
    new_line();
    new_line();
    put_text("  Press a key");
    new_line();
    flush_keyboard();
    wait_key();
    std::memcpy(&current_config, &DEFAULT_CONFIG, CONFIG_RECORD_SIZE);
}

// Returns true when the program may end: the user said no, the save worked, or the user chose
// to quit after a failed save. outcome tells which.
bool ask_to_save(RunOutcome& outcome) {
    clear_screen();
    new_line();
    if (ask_yes_no("  Save this configuration") == 0) {
        new_line();
        outcome = {SaveOutcome::nothing_saved, 0, 0};
        return true;
    }
    new_line();
    put_text("  Saving configuration...");
    new_line();
    outcome = save_with_outcome();
    if (outcome.save == SaveOutcome::saved)
        return true;

    clear_screen();
    new_line();
    put_text("  Error: ");
    put_text(error_text(error_number));
    new_line();
    put_text("  KOB.CFG not saved");
    new_line();
    bool quit = ask_yes_no("  Quit anyway") != 0;
    if (quit)
        new_line();
    return quit;
}

} // namespace

RunOutcome save_with_outcome() {
    dos_clear_host_error();
    save_config();
    if (error_number == 0)
        return {SaveOutcome::saved, 0, 0};
    return {SaveOutcome::not_saved, error_number, dos_last_host_error()};
}

RunOutcome run_program() {
    RunOutcome outcome{SaveOutcome::nothing_saved, 0, 0};
    load_config(&current_config);
    if (error_number != 0)
        show_load_error();
    set_screen_mode(current_config.flags, current_config.force_width, current_config.force_height);
    do {
        clear_screen();
        run_main_menu();
    } while (!ask_to_save(outcome));
    restore_screen_mode();
    return outcome;
}
