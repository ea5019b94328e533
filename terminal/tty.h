// The terminal device: raw mode, the steps that set the terminal up and their undo, and the
// signals that must give the terminal back. Only this file and the host touch the tty.
#pragma once

#include <csignal>
#include <cstddef>

// Why standard input and output are no terminal that can be driven (both terminals, TERM set
// and not dumb), as a phrase; nullptr when they are one.
const char* tty_refusal();

// Saves the terminal's modes and switches to raw mode: no echo, no line editing, and Ctrl+C,
// Ctrl+Z, Ctrl+\, Ctrl+S, Ctrl+Q and Ctrl+V arrive as bytes. Installs the handlers of the
// signals that faults raise and of stop, continue and resize; holds back the signals that come
// only from outside until tty_catch_outside_signals.
void tty_enter_raw();
// Installs the handlers of the signals that come only from outside and lets them in; one sent
// since tty_enter_raw is taken now. Due before the program waits for anything; does nothing
// the second time.
void tty_catch_outside_signals();
// Records a set-up step and its undo. The setup goes out in front of the next tty_write, so that
// the whole set-up and the first frame take one write; tty_restore writes the undo of every step
// sent, latest step first.
void tty_step(const char* setup, const char* undo);
// Gives the terminal back: every undo in reverse order, then tail (may be null), in one write;
// then the saved modes. Safe in a signal handler; does nothing the second time.
void tty_restore(const char* tail = nullptr, size_t tail_count = 0);
// After a stop: raw mode and every step again.
void tty_reapply();

// Writes the steps not yet sent and then all of bytes to the terminal, in one system call where
// the terminal takes it all; false when the terminal has gone.
bool tty_write(const char* bytes, size_t count);

// The signal mask to wait for input under: resize and continue are held back outside the
// wait, so neither can slip in between a check of the flags below and the wait.
extern sigset_t tty_wait_mask;

// Set by the handlers, cleared by whoever acts on them.
extern volatile sig_atomic_t tty_resized;
extern volatile sig_atomic_t tty_continued;
