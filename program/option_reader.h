// Reading options in the GNU and POSIX style: short and long forms, combined short options
// (-hV), short arguments attached or next (-fX, -f X), long arguments as --name=value or next,
// unambiguous prefixes of long names, "--" ending the options, options and operands in any order.
#pragma once

#include <span>
#include <string>
#include <vector>

enum class OptionArgument { none, optional, required };

struct OptionSpec {
    char short_name; // '\0': long form only
    const char* long_name;
    OptionArgument argument; // an optional argument is taken only when attached (--name=value)
    int id;
};

// Ids of what the reader finds besides options.
constexpr int OPERAND = -1;

struct ParsedItem {
    int id;               // the OptionSpec's id, or OPERAND
    const char* argument; // the option's argument or the operand itself; none when not given
};

// Reads argv[1] to argv[argc - 1], appending what it finds to items in command-line order. At the
// first mistake returns false with its description (one line, without the program's name) in
// error; items then holds what came before it.
bool read_options(int argc, const char* const argv[], std::span<const OptionSpec> options,
                  std::vector<ParsedItem>& items, std::string& error);
