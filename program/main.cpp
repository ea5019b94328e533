// The real program: the emulated PC shown on the terminal it was started in.
#include "program/main_routine.h"
#include "terminal/terminal.h"

int main() {
    terminal_start();
    run_program();
    terminal_finish();
    return 0;
}
