/*
 * Walks the command line once from left to right and turns its words into items: operands as they
 * stand, long options by name or unambiguous prefix, short clusters letter by letter. The two
 * readers take index by reference and move it onto a following word they use as an argument, so
 * the main loop steps past it. The first mistake sets error and ends the walk. Arguments in the
 * items point into argv, which has to outlive them.
 */
#include "program/option_reader.h"

#include <string_view>

namespace {

const OptionSpec* find_short(std::span<const OptionSpec> options, char name) {
    for (const OptionSpec& option : options)
        if (option.short_name != '\0' && option.short_name == name)
            return &option;
    return nullptr;
}

// The option of that long name, or the only one whose name begins with it.
const OptionSpec* find_long(std::span<const OptionSpec> options, std::string_view name,
                            std::string_view written, std::string& error) {
    const OptionSpec* first = nullptr;
    int matches = 0;
    for (const OptionSpec& option : options) {
        if (option.long_name == nullptr)
            continue;
        std::string_view long_name(option.long_name);
        // An exact name wins at once, even over an earlier prefix match: with dump-all and dump in
        // the table, "--dump" is not ambiguous.
        if (long_name == name)
            return &option;
        // Every name starts with the empty string, so "--=x" is kept from matching and comes out
        // as unrecognized.
        if (!name.empty() && long_name.starts_with(name)) {
            first = matches == 0 ? &option : first;
            ++matches;
        }
    }
    if (matches == 1)
        return first;
    if (matches == 0) {
        error = "unrecognized option '" + std::string(written) + "'";
        return nullptr;
    }
    error = "option '--" + std::string(name) + "' is ambiguous; possibilities:";
    for (const OptionSpec& option : options)
        if (option.long_name != nullptr && std::string_view(option.long_name).starts_with(name))
            error += " '--" + std::string(option.long_name) + "'";
    return nullptr;
}

// One "--name[=value]" at argv[index]; index moves past an argument taken from the next word.
bool read_long(int argc, const char* const argv[], int& index, std::span<const OptionSpec> options,
               std::vector<ParsedItem>& items, std::string& error) {
    std::string_view written(argv[index]);
    std::string_view body = written.substr(2);
    const size_t equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    const OptionSpec* option = find_long(options, name, written, error);
    if (option == nullptr)
        return false;
    const std::string full = std::string("--") + option->long_name;
    // Points into argv itself, so it is null-terminated: in "--dump=A" equals is 4 and the
    // argument starts at 7. "--dump=" gives an empty string, not a null pointer, and so counts as
    // given.
    const char* argument =
        equals == std::string_view::npos ? nullptr : argv[index] + 2 + equals + 1;
    if (argument != nullptr && option->argument == OptionArgument::none) {
        error = "option '" + full + "' doesn't allow an argument";
        return false;
    }
    if (argument == nullptr && option->argument == OptionArgument::required) {
        if (index + 1 >= argc) {
            error = "option '" + full + "' requires an argument";
            return false;
        }
        // The next word is taken whatever it looks like, even "--" or one with a leading dash.
        argument = argv[++index];
    }
    items.push_back({option->id, argument});
    return true;
}

// One cluster "-abc" at argv[index]: options without arguments, the last may take one.
bool read_short(int argc, const char* const argv[], int& index, std::span<const OptionSpec> options,
                std::vector<ParsedItem>& items, std::string& error) {
    const char* cluster = argv[index];
    for (int i = 1; cluster[i] != '\0'; ++i) {
        const OptionSpec* option = find_short(options, cluster[i]);
        if (option == nullptr) {
            // Letters before the bad one have already gone into items.
            error = std::string("invalid option -- '") + cluster[i] + "'";
            return false;
        }
        if (option->argument == OptionArgument::none) {
            items.push_back({option->id, nullptr});
            continue;
        }
        // The rest of the cluster is the argument, so "-fX" gives "X" and the characters after f
        // are not read as options.
        const char* argument = cluster[i + 1] != '\0' ? cluster + i + 1 : nullptr;
        if (argument == nullptr && option->argument == OptionArgument::required) {
            if (index + 1 >= argc) {
                error = std::string("option requires an argument -- '") + cluster[i] + "'";
                return false;
            }
            argument = argv[++index];
        }
        items.push_back({option->id, argument});
        return true;
    }
    return true;
}

} // namespace

bool read_options(int argc, const char* const argv[], std::span<const OptionSpec> options,
                  std::vector<ParsedItem>& items, std::string& error) {
    bool options_ended = false;
    for (int index = 1; index < argc; ++index) {
        const char* word = argv[index];
        // Once "--" has been seen this test catches each later word first, so those with a dash
        // are operands too.
        if (options_ended || word[0] != '-' || word[1] == '\0') { // "-" is an operand
            items.push_back({OPERAND, word});
        } else if (word[1] == '-' && word[2] == '\0') {
            options_ended = true;
        } else if (word[1] == '-') {
            if (!read_long(argc, argv, index, options, items, error))
                return false;
        } else if (!read_short(argc, argv, index, options, items, error)) {
            return false;
        }
    }
    return true;
}
