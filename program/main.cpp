// The real program: the emulated PC shown on the terminal it was started in.
#include <cstdio>

#include "program/main_routine.h"
#include "terminal/terminal.h"

int main() {
    if (!terminal_start()) {
        std::fputs("kobcfg: needs a terminal\n", stderr);
        return 1;
    }
    run_program();
    terminal_finish();
    return 0;
}
