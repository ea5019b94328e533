// Placeholder host until the terminal host lands: one byte of standard input is one key word.
#include <unistd.h>

#include "platform/bios_keyboard.h"
#include "platform/host.h"
#include "terminal/terminal.h"

void terminal_start() {}
void terminal_finish() {}

void host_wait_for_key() {
    unsigned char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) != 1)
        _exit(0);
    bios_store_key(byte == 27 ? 0x011B : byte);
}

void host_poll_keys() {}
