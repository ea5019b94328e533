// The seam to whatever drives the emulated PC: the terminal for the real program, a key script in
// the tests. Each host supplies these functions; which one is chosen at link time.
#pragma once

// The program waits for a key and the keyboard buffer is empty. Returns once at least one key
// word has been stored with bios_store_key; a host that has no more input ends the run itself.
void host_wait_for_key();

// The program asks whether a key waits. Stores any key words that have already arrived; never
// blocks.
void host_poll_keys();
