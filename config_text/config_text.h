// The configuration as text, for people and for version control: every field of the record by
// its name, one key binding a line, and every byte that a loadable file can hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program/config_record.h"

// A key code as the dump writes it: the keystroke's name and its word, the word alone where no
// key gives it, the decimal code where it is no key word; note says why in those two cases.
std::string dump_key(KeyCode key, std::string& note);

// The text of record: stable (the same record gives the same text) and commented.
std::string dump_config(const ConfigRecord& record);

struct TextMessage {
    int line;   // from 1; 0 for the text as a whole
    bool error; // otherwise a warning: the value is taken as written
    std::string text;
};

// The errors and the warnings of a text, each in line order. Past MESSAGES_KEPT of a kind only
// the count goes on, so that a text of faults on every line costs no more than its length.
inline constexpr size_t MESSAGES_KEPT = 100;
struct TextMessages {
    std::vector<TextMessage> errors;
    std::vector<TextMessage> warnings;
    size_t error_count = 0;
    size_t warning_count = 0;
};

// The longest line a text may have; no configuration needs one longer.
inline constexpr size_t TEXT_LINE_LIMIT = 4096;

// Reads text over record: every field it names replaces the record's; a key line binds, rebinds
// or (with none, or 0) unbinds its key and leaves every other binding; keys = none empties the
// key map where it stands, and the key lines after it build the map exactly as written. Returns
// false, leaving record unchanged, when any line is wrong or the text holds no statement at all;
// messages gets each error and warning. Time and memory go with the text's length.
bool restore_config(std::string_view text, ConfigRecord& record, TextMessages& messages);
