// Names of keystrokes and the words they give.
#include "platform/pc_keyboard.h"

#include <cstdio>
#include <cstring>

namespace {

// One table serves both directions: pc_word_name indexes it by column, so its order must match the
// columns of PC_KEY_WORDS, while pc_name_word searches it by prefix.
struct Modifier {
    const char* prefix;
    uint8_t mods;
};

// The table's columns in the order names are preferred.
constexpr Modifier COLUMNS[] = {
    {"", 0}, {"Shift+", MOD_SHIFT}, {"Ctrl+", MOD_CTRL}, {"Alt+", MOD_ALT}};

char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text begins with prefix, letters in any case.
bool starts_with(const char* text, size_t length, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (i == length || fold(text[i]) != fold(prefix[i]))
            return false;
    return true;
}

// Equal lengths turn the prefix test into a whole match, so "F1" does not match "F10".
bool same_text(const char* text, size_t length, const char* name) {
    return std::strlen(name) == length && starts_with(text, length, name);
}

} // namespace

uint16_t pc_key_word(PcKey key, uint8_t mods) {
    // Tested by rank, not bit value: Ctrl+Alt (6) gives column 3.
    int column = (mods & MOD_ALT) != 0    ? 3
                 : (mods & MOD_CTRL) != 0 ? 2
                 : (mods & MOD_SHIFT)     ? 1
                                          : 0;
    return PC_KEY_WORDS[static_cast<int>(key)][column];
}

bool pc_word_name(uint16_t word, char (&name)[PC_KEY_NAME_SIZE]) {
    // 0 fills the table's empty cells and would otherwise be named "F11".
    if (word == 0)
        return false;
    // Columns run outermost, so 0x5230 is "keypad 0", not the earlier row's "Shift+keypad Ins".
    for (int column = 0; column < 4; ++column)
        for (int key = 0; key < PC_KEY_COUNT; ++key)
            if (PC_KEY_WORDS[key][column] == word) {
                std::snprintf(name, sizeof name, "%s%s", COLUMNS[column].prefix, PC_KEY_NAMES[key]);
                return true;
            }
    return false;
}

KeyNameStatus pc_name_word(const char* name, size_t length, uint16_t& word) {
    uint8_t mods = 0;
    // Passes repeat until one strips nothing: "Alt+Shift+F1" loses Alt in the first, Shift in the
    // second.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const Modifier& m : COLUMNS) {
            // The empty prefix must be skipped, or it would match on every pass and the loop would
            // not end.
            size_t n = std::strlen(m.prefix);
            // A prefix needs a key after it: "Ctrl+" alone is no keystroke.
            if (n != 0 && length > n && starts_with(name, length, m.prefix)) {
                if ((mods & m.mods) != 0)
                    return KeyNameStatus::modifier_twice;
                mods |= m.mods;
                name += n;
                length -= n;
                stripped = true;
            }
        }
    }
    for (int key = 0; key < PC_KEY_COUNT; ++key)
        if (same_text(name, length, PC_KEY_NAMES[key])) {
            // word is set to 0 for no_word, but left untouched for no_key and modifier_twice.
            word = pc_key_word(static_cast<PcKey>(key), mods);
            return word != 0 ? KeyNameStatus::word : KeyNameStatus::no_word;
        }
    return KeyNameStatus::no_key;
}
