// The text form of the configuration on the command line: --dump and --restore; and the key
// reference card, --card.
#pragma once

// Prints the configuration of file (none: the KOB.CFG the program would load; "-": a KOB.CFG on
// standard input), or with defaults the built-in defaults, as text on standard output. Returns
// the exit status.
int run_dump(const char* file, bool defaults);
// Prints the key reference card of the same configuration, an HTML page, on standard output,
// with the statuses and messages of run_dump.
int run_card(const char* file, bool defaults);
// Reads the text form on standard input and saves it to file (none: where the program would
// save KOB.CFG). Returns the exit status.
int run_restore(const char* file);
