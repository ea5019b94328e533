// The terminal host: shows the emulated PC on the terminal the program runs in and turns the
// terminal's input into BIOS key words.
#pragma once

// Takes over the terminal. Call once, before the program runs.
void terminal_start();
// Shows the last frame's effect where it belongs and gives the terminal back as it was found.
void terminal_finish();
