// The text form of the configuration on the command line: --dump and --restore.
#pragma once

// Prints the configuration of file (none: the KOB.CFG the program would load; "-": a KOB.CFG on
// standard input), or with defaults the built-in defaults, as text on standard output. Returns
// the exit status.
int run_dump(const char* file, bool defaults);
// Reads the text form on standard input and saves it to file (none: where the program would
// save KOB.CFG). Returns the exit status.
int run_restore(const char* file);
