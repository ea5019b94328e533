// The text form of the configuration on the command line: --dump, --restore and --check, and
// --which; and the key reference card, --card.
#pragma once

// Prints the configuration of file (none: the KOB.CFG the program would load; "-": a KOB.CFG on
// standard input), or with defaults the built-in defaults, as text on standard output. Returns
// the exit status.
int run_dump(const char* file, bool defaults);
// Prints the key reference card of the same configuration, an HTML page, on standard output,
// with the statuses and messages of run_dump.
int run_card(const char* file, bool defaults);
struct RestoreOptions {
    bool check = false; // everything but the save
    bool force = false; // a file that is there but does not load is replaced
};
// Reads the text form on standard input and saves it to file (none: where the program would
// save KOB.CFG). Returns the exit status.
int run_restore(const char* file, RestoreOptions options);
// Prints the absolute name of the file the program would load and save (with " (new)" where
// there is none yet). Returns the exit status: 1 where nothing usable is there.
int run_which(const char* file);
