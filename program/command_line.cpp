/*
 * Turns the program's arguments into one CommandLine and prints the version and help texts.
 * parse_command_line has read_options split argv into items by the OPTIONS table, folds those
 * items in order into an action, a file and two flags, then checks the combination. Help, version
 * or a mistake found on the way returns at once. ACTIONS links the option ids to the actions, and
 * its order also decides how a conflict is worded.
 */
#include "program/command_line.h"

#include <string_view>

#include "program/option_reader.h"

#ifndef KOBCFG_VERSION
#error "KOBCFG_VERSION comes from the build (project() in CMakeLists.txt)"
#endif

namespace {

// Unscoped on purpose of use: the values convert to the plain int ids that ActionOption stores and
// action_option compares.
enum OptionId { HELP, VERSION, DUMP, CARD, RESTORE, CHECK, WHICH, DEFAULTS, FORCE };

constexpr OptionSpec OPTIONS[] = {
    {'h', "help", OptionArgument::none, HELP},
    {'V', "version", OptionArgument::none, VERSION},
    {'\0', "dump", OptionArgument::optional, DUMP},
    {'\0', "card", OptionArgument::optional, CARD},
    {'\0', "restore", OptionArgument::optional, RESTORE},
    {'\0', "check", OptionArgument::optional, CHECK},
    {'\0', "which", OptionArgument::optional, WHICH},
    {'\0', "defaults", OptionArgument::none, DEFAULTS},
    {'\0', "force", OptionArgument::none, FORCE},
};

// The options that choose what to do besides the menus, in the order a mistake names them.
struct ActionOption {
    int id;
    CommandAction action;
    const char* name;
};
// Row order matters: parse_command_line compares pointers into this table, so "--check --dump" and
// "--dump --check" both report "--dump and --check cannot be used together".
constexpr ActionOption ACTIONS[] = {
    {DUMP, CommandAction::dump, "--dump"},          {CARD, CommandAction::card, "--card"},
    {RESTORE, CommandAction::restore, "--restore"}, {CHECK, CommandAction::check, "--check"},
    {WHICH, CommandAction::which, "--which"},
};

// Null means the item chooses no action, as with DEFAULTS and FORCE; the parser then leaves the
// action as it was.
const ActionOption* action_option(int id) {
    for (const ActionOption& a : ACTIONS)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Null for an action without a row here, such as edit. The parser dereferences the result
// unchecked, so it asks only once an action from ACTIONS has been set.
const ActionOption* option_of(CommandAction action) {
    for (const ActionOption& a : ACTIONS)
        if (a.action == action)
            return &a;
    return nullptr;
}

// A raw string, printed exactly as laid out here, line breaks included.
constexpr char USAGE[] = R"(Usage: kobcfg [OPTION]... [FILE]
Change the settings of the KOB text editor on a full-screen menu and save them
to KOB.CFG.

Without FILE, kobcfg edits the KOB.CFG of the current directory, or else the
first one found in a directory of PATH; when there is none it starts from the
defaults and saves a new KOB.CFG in the current directory. With FILE it edits
that file, named exactly as given, and a save creates it if it is missing.

  -h, --help            show this help and exit
  -V, --version         show the version and exit
      --dump [FILE]     print the configuration as text on standard output;
                          FILE - reads a KOB.CFG on standard input
      --card [FILE]     print a key reference card of the configuration on
                          standard output: an HTML page to view or print
      --defaults        with --dump or --card: the built-in defaults instead of
                          a file
      --restore [FILE]  read that text on standard input and save it as the
                          configuration
      --check [FILE]    as --restore, but save nothing: the same messages
                          and exit status
      --force           with --restore: replace a FILE that does not load
      --which [FILE]    print the file kobcfg would load and save
  --                    end of the options: what follows is FILE even if it
                          begins with '-'

In the menu, 1 to 9 and a to e change a setting, any other key binds that key
to one of the editor's commands, and Esc ends and asks whether to save.
Standard error then says which file was saved, or that nothing was.

Exit status: 0 when the program ran (also when nothing was saved), 1 when
standard input and output are not a terminal it can use or --dump, --card,
--restore, --check or --which failed, 2 for a mistake on the command line.
Full documentation: man kobcfg
)";

// After the "kobcfg <version>" line, as GNU programs print it.
constexpr char VERSION_NOTICE[] = R"(Copyright (C) 2026 the kobcfg authors.
License MIT: <https://opensource.org/license/mit>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

// Builds a fresh result, so any file, action or flag gathered before the mistake is dropped.
CommandLine mistake(std::string error) {
    return CommandLine{CommandAction::usage_error, nullptr, std::move(error)};
}

} // namespace

const char* kobcfg_version() {
    return KOBCFG_VERSION;
}

void print_version(std::FILE* out) {
    std::fprintf(out, "kobcfg %s\n", kobcfg_version());
    std::fputs(VERSION_NOTICE, out);
}

void print_usage(std::FILE* out) {
    std::fputs(USAGE, out);
}

CommandLine parse_command_line(int argc, const char* const argv[]) {
    std::vector<ParsedItem> items;
    std::string error;
    // The result is only kept here and tested after the loop, so that a help, version or conflict
    // among the items already read decides before the reader's own error.
    const bool read = read_options(argc, argv, OPTIONS, items, error);

    // Here edit also stands for "no action option seen yet".
    CommandLine line{CommandAction::edit, nullptr, {}};
    for (const ParsedItem& item : items) {
        if (item.id == HELP)
            return CommandLine{CommandAction::help, nullptr, {}};
        if (item.id == VERSION)
            return CommandLine{CommandAction::version, nullptr, {}};
        if (const ActionOption* chosen = action_option(item.id)) {
            // Repeating the same action option is accepted; only two different ones conflict.
            if (line.action != CommandAction::edit && line.action != chosen->action) {
                const ActionOption* before = option_of(line.action);
                const bool in_order = before < chosen;
                return mistake(std::string((in_order ? before : chosen)->name) + " and " +
                               (in_order ? chosen : before)->name + " cannot be used together");
            }
            line.action = chosen->action;
        }
        if (item.id == DEFAULTS)
            line.defaults = true;
        if (item.id == FORCE)
            line.force = true;
        // Both forms share one slot: with "--dump=A B", A is stored and B is reported as the extra
        // operand. Only the pointer is kept, so the text must outlive `items`.
        if (item.argument != nullptr) { // FILE, as the operand or as the option's argument
            if (line.file != nullptr)
                return mistake(std::string("extra operand '") + item.argument + "'");
            line.file = item.argument;
        }
    }
    if (!read)
        return mistake(error);
    // A null file means none was given, while an empty name is an error and does not fall back to
    // the located KOB.CFG.
    if (line.file != nullptr && line.file[0] == '\0')
        return mistake("the file name is empty");
    // These checks wait for the whole line, so "--defaults --dump" and "--dump --defaults" are
    // equal. --defaults alone leaves the action at edit and is refused.
    if (line.defaults && line.action != CommandAction::dump && line.action != CommandAction::card)
        return mistake("--defaults goes with --dump or --card");
    if (line.defaults && line.file != nullptr)
        return mistake("--defaults and FILE cannot be used together");
    const bool reads_text =
        line.action == CommandAction::restore || line.action == CommandAction::check;
    if (line.force && !reads_text)
        return mistake("--force goes with --restore or --check");
    // Standard input is the text a restore reads: it names no file to save.
    if (reads_text && line.file != nullptr && std::string_view(line.file) == "-")
        return mistake(std::string(option_of(line.action)->name) +
                       " reads the text on standard input; write ./- for a file named -");
    return line;
}
