// The BIOS keyboard buffer and the two keyboard services that read it (INT 16h functions 00h and
// 01h). The host fills the buffer with key words as the keyboard interrupt would.
#pragma once

#include <cstdint>

// A PC's type-ahead buffer holds 15 key words.
constexpr int KEYBOARD_BUFFER_CAPACITY = 15;

// Function 00h: waits for a key word and removes it. Waiting asks the host for input.
uint16_t bios_wait_key();
// Function 01h: whether a key word waits (a stored word 0, as Ctrl+Break leaves, counts).
bool bios_key_waiting();

// Host side: stores one key word as the keyboard interrupt does; false when the buffer is full.
bool bios_store_key(uint16_t word);
int bios_keys_stored();
// Empties the buffer, as at power-on.
void bios_keyboard_reset();
