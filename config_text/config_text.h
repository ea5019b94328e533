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
    int line;   // from 1
    bool error; // otherwise a warning: the value is taken as written
    std::string text;
};

// Reads text over record: every field it names replaces the record's, and key lines, when there
// are any, become the whole key map in their order. Returns false, leaving record unchanged,
// when any line is wrong; messages gets one entry for each error and warning.
bool restore_config(std::string_view text, ConfigRecord& record,
                    std::vector<TextMessage>& messages);
