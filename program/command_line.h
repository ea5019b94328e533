// kobcfg's command line, read before anything else happens.
#pragma once

#include <cstdio>
#include <string>

enum class CommandAction {
    edit,        // the full-screen program
    help,        // usage on standard output
    version,     // "kobcfg <version>", the copyright and the licence on standard output
    dump,        // the configuration as text on standard output
    card,        // the key reference card, an HTML page, on standard output
    restore,     // text on standard input saved as the configuration
    check,       // the restore without the save
    which,       // the file the program would load and save, on standard output
    usage_error, // `error` says what is wrong
};

struct CommandLine {
    CommandAction action;
    const char* file;      // FILE (the operand, or --dump=FILE): none means the KOB.CFG located
    std::string error;     // for usage_error: one line, without the program's name
    bool defaults = false; // --defaults: the built-in defaults instead of a file
    bool force = false;    // --force: a restore replaces a file that does not load
};

// Reads argv[1] to argv[argc - 1]. The first of help, version or a mistake decides; --dump and
// the others take FILE as the operand or attached (--dump=FILE). For --dump and --card, FILE "-"
// is standard input; --defaults goes with either and no FILE, --force with --restore or --check.
CommandLine parse_command_line(int argc, const char* const argv[]);

// The version from the build, as --version prints it after the program's name.
const char* kobcfg_version();

// The --version text: the version line, the copyright and the licence.
void print_version(std::FILE* out);

// The --help text.
void print_usage(std::FILE* out);
