// The terminal host: shows the emulated PC on the terminal the program runs in and turns the
// terminal's input into BIOS key words.
#pragma once

// Takes over the terminal. Call once, before the program runs. False, with nothing read or
// written, when standard input and output are not a terminal that can be driven.
bool terminal_start();
// Gives the terminal back as it was found, with the last picture left on the normal screen.
void terminal_finish();
