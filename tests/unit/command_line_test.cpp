// The command line: the option reader on its own (with options of every kind) and kobcfg's
// options on top of it.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "program/command_line.h"
#include "program/option_reader.h"

namespace {

// Every kind of option the reader knows.
enum { ALL, BRIEF, FILE_OPTION, LEVEL, LIMIT, LISTING };
// The long names limit and listing share their first two letters, so --li fits both and is
// refused, while --lis and --lim each fit one. They have '\0' where the others have a letter. A
// new name beginning with "a" would make the --a case below ambiguous.
constexpr OptionSpec TEST_OPTIONS[] = {
    {'a', "all", OptionArgument::none, ALL},
    {'b', "brief", OptionArgument::none, BRIEF},
    {'f', "file", OptionArgument::required, FILE_OPTION},
    {'l', "level", OptionArgument::optional, LEVEL},
    {'\0', "limit", OptionArgument::required, LIMIT},
    {'\0', "listing", OptionArgument::none, LISTING},
};

// What the reader found as text: "a", "f=X", "l" (no argument), "@X" for an operand; then
// "!error" when it stopped.
std::string read(std::vector<const char*> words) {
    // The cases leave out the program name, and the reader gets its words as main would, with that
    // name first. The vector is a copy, so the case itself stays as written.
    words.insert(words.begin(), "prog");
    std::vector<ParsedItem> items;
    std::string error;
    // A mistake does not empty the items: -a -bx -f still gives a and b before the error about x,
    // and the missing argument of -f is not reported because reading has already stopped.
    const bool ok =
        read_options(static_cast<int>(words.size()), words.data(), TEST_OPTIONS, items, error);
    std::string shown;
    for (const ParsedItem& item : items) {
        if (!shown.empty())
            shown += ' ';
        // An operand has no letter in the string below, so it must be dealt with before the
        // lookup.
        if (item.id == OPERAND) {
            shown += std::string("@") + item.argument;
            continue;
        }
        // The id is the index: ALL is 0 and gives 'a', LIMIT is 4 and gives 'm', LISTING is 5 and
        // gives 'L'. The string must keep the order of the enum, and a new option needs its letter
        // at the same place.
        shown += "abflmL"[item.id];
        // A null argument means none was given and an empty one means it was given empty: --level
        // shows as "l", but --file= shows as "f=".
        if (item.argument != nullptr)
            shown += std::string("=") + item.argument;
    }
    if (!ok)
        shown += (shown.empty() ? "!" : " !") + error;
    return shown;
}

struct ReaderCase {
    std::vector<const char*> words;
    const char* found;
};

// The first "--" ends the options, so a second one is an operand like the words after it. "--=1"
// has an empty name, which would begin every long name, yet it is reported as unrecognized and not
// as ambiguous.
TEST(OptionReader, ReadsEveryFormInOrder) {
    const ReaderCase cases[] = {
        {{}, ""},
        {{"-a", "-b"}, "a b"},
        {{"-ab"}, "a b"},
        {{"-abfX"}, "a b f=X"},          // an argument attached to the last of a cluster
        {{"-af", "X", "Y"}, "a f=X @Y"}, // or the next word
        {{"-f", "-a"}, "f=-a"},          // which may begin with '-'
        {{"-l", "X"}, "l @X"},           // an optional one only attached
        {{"-lX"}, "l=X"},
        {{"--all", "--file=X", "--file", "Y"}, "a f=X f=Y"},
        {{"--file="}, "f="}, // an empty argument is an argument
        {{"--level", "X", "--level=Y"}, "l @X l=Y"},
        {{"--li=3"}, "!option '--li' is ambiguous; possibilities: '--limit' '--listing'"},
        {{"--lis", "--lim", "7", "--a"}, "L m=7 a"}, // unambiguous prefixes
        {{"--level"}, "l"},                          // the exact name wins over a longer one
        {{"X", "-a", "Y"}, "@X a @Y"},
        {{"-", "--", "-a", "--", "--all"}, "@- @-a @-- @--all"},
        {{"-x"}, "!invalid option -- 'x'"},
        {{"-a", "-bx", "-f"}, "a b !invalid option -- 'x'"},
        {{"-f"}, "!option requires an argument -- 'f'"},
        {{"--file"}, "!option '--file' requires an argument"},
        {{"--limit"}, "!option '--limit' requires an argument"},
        {{"--al=1"}, "!option '--all' doesn't allow an argument"},
        {{"--nothing=1"}, "!unrecognized option '--nothing=1'"},
        {{"--=1"}, "!unrecognized option '--=1'"},
    };
    for (const ReaderCase& c : cases) {
        std::string words;
        for (const char* word : c.words)
            words += std::string(" ") + word;
        EXPECT_EQ(read(c.words), c.found) << "for" << words;
    }
}

// A null file means that no file is expected. A row with usage_error must give a text, since it is
// compared with the error.
struct LineCase {
    std::vector<const char*> words;
    CommandAction action;
    const char* file; // or the error for a mistake
};

// The names follow the order of CommandAction. An enumerator added at its end without a name here
// would index past the array.
std::string shown(CommandAction action) {
    constexpr const char* NAMES[] = {"edit",    "help",  "version", "dump",       "card",
                                     "restore", "check", "which",   "usage_error"};
    return NAMES[static_cast<int>(action)];
}

TEST(CommandLine, ChoosesWhatToDoAndWhichFile) {
    using enum CommandAction;
    // Words count in order: -Vx gives the version before x is looked at, while -xV fails on x. A
    // file may come as an operand or after '=', and the second one given is the extra. Messages
    // about two actions name them in a fixed order, so --restore --dump is reported as "--dump and
    // --restore".
    const LineCase cases[] = {
        {{}, edit, nullptr},
        {{"my.cfg"}, edit, "my.cfg"},
        {{"--", "-x"}, edit, "-x"},
        {{"-"}, edit, "-"},
        {{"-h"}, help, nullptr},
        {{"x", "y", "--help"}, usage_error, "extra operand 'y'"},
        {{"--help", "--bad"}, help, nullptr},
        {{"-hV"}, help, nullptr},
        {{"--ver"}, version, nullptr},
        {{"-Vx"}, version, nullptr},
        {{"-xV"}, usage_error, "invalid option -- 'x'"},
        {{"--dump"}, dump, nullptr},
        {{"--dump", "my.cfg"}, dump, "my.cfg"},
        {{"my.cfg", "--dump"}, dump, "my.cfg"},
        {{"--dump=my.cfg"}, dump, "my.cfg"},
        {{"--dump", "--dump"}, dump, nullptr},
        {{"--restore=a", "b"}, usage_error, "extra operand 'b'"},
        {{"a", "--restore=b"}, usage_error, "extra operand 'b'"},
        {{"--res", "my.cfg"}, restore, "my.cfg"},
        {{"--restore", "--dump"}, usage_error, "--dump and --restore cannot be used together"},
        {{"--du"}, dump, nullptr},
        {{"--d"}, usage_error, "option '--d' is ambiguous; possibilities: '--dump' '--defaults'"},
        {{""}, usage_error, "the file name is empty"},
        {{"--dump="}, usage_error, "the file name is empty"},
        {{"--file", "x"}, usage_error, "unrecognized option '--file'"},
        {{"--dump", "-"}, dump, "-"}, // standard input
        {{"--restore", "-"},
         usage_error,
         "--restore reads the text on standard input; write ./- for a file named -"},
        {{"--restore", "./-"}, restore, "./-"},
        {{"--defaults", "--dump"}, dump, nullptr},
        {{"--defaults"}, usage_error, "--defaults goes with --dump or --card"},
        {{"--restore", "--defaults"}, usage_error, "--defaults goes with --dump or --card"},
        {{"--check", "my.cfg"}, check, "my.cfg"},
        {{"--check=-"},
         usage_error,
         "--check reads the text on standard input; write ./- for a file named -"},
        {{"--which"}, which, nullptr},
        {{"--which", "-"}, which, "-"},
        {{"--restore", "--force", "a"}, restore, "a"},
        {{"--force", "--check"}, check, nullptr},
        {{"--force"}, usage_error, "--force goes with --restore or --check"},
        {{"--dump", "--force"}, usage_error, "--force goes with --restore or --check"},
        {{"--which", "--check"}, usage_error, "--check and --which cannot be used together"},
        {{"--dump", "--defaults", "x"}, usage_error, "--defaults and FILE cannot be used together"},
        {{"--card"}, card, nullptr},
        {{"--card=my.cfg"}, card, "my.cfg"},
        {{"--card", "-"}, card, "-"},
        {{"--defaults", "--card"}, card, nullptr},
        {{"--card", "--dump"}, usage_error, "--dump and --card cannot be used together"},
        {{"--restore", "--card"}, usage_error, "--card and --restore cannot be used together"},
    };
    for (const LineCase& c : cases) {
        std::vector<const char*> words = c.words;
        std::string written;
        // Joined before the program name goes in; the text serves the failure messages and also
        // the search for --defaults below.
        for (const char* word : words)
            written += std::string(" ") + word;
        words.insert(words.begin(), "kobcfg");
        const CommandLine line = parse_command_line(static_cast<int>(words.size()), words.data());
        EXPECT_EQ(shown(line.action), shown(c.action)) << "for" << written;
        // The flag is expected only with a dump or card that succeeds; --defaults alone is a
        // mistake and must leave it false. The search needs the full spelling, so a case with a
        // shortened --defaults would expect the wrong value.
        EXPECT_EQ(line.defaults, (c.action == dump || c.action == card) &&
                                     written.find("--defaults") != std::string::npos)
            << "for" << written;
        if (c.action == usage_error) {
            EXPECT_EQ(line.error, c.file) << "for" << written;
        } else {
            // Null becomes "(none)" on both sides, and the std::string makes this a comparison of
            // text rather than of pointers.
            EXPECT_EQ(line.file == nullptr ? "(none)" : line.file,
                      std::string(c.file == nullptr ? "(none)" : c.file))
                << "for" << written;
        }
    }
}

} // namespace
