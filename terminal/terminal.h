// The terminal host: shows the emulated PC on the terminal the program runs in and turns the
// terminal's input into BIOS key words.
#pragma once

// Takes over the terminal. Call once, before the program runs. False, with nothing read or
// written, when standard input and output are not a terminal that can be driven.
bool terminal_start();
// Why terminal_start would refuse, as a phrase ("standard output is not a terminal"), or nullptr.
const char* terminal_refusal();
// Gives the terminal back as it was found, with the last picture left on the normal screen.
void terminal_finish();
// Shows title (printable text) as the terminal's title while the program runs; the title the
// terminal had comes back with everything else when the terminal is given back, also after a
// signal. Call after terminal_start.
void terminal_show_title(const char* title);
