// The PC keyboard's table: the words of the keyboard reference, one name for every word the
// classic service gives, and names back to words.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc_keyboard.h"

namespace {

// Checks the keyboard table against the rows of a reference file, for key names that are distinct,
// and for words that turn into names and back. name_of and word_of wrap the two lookups, name_of
// giving "(none)" where a word has no name. reference_rows keeps the order of the file, and the
// first test relies on that order to match rows to PC_KEY_WORDS by position. A 0 in the table
// means that the keystroke gives no word.
std::string name_of(uint16_t word) {
    char name[PC_KEY_NAME_SIZE];
    return pc_word_name(word, name) ? name : "(none)";
}

KeyNameStatus word_of(const std::string& name, uint16_t& word) {
    return pc_name_word(name.data(), name.size(), word);
}

struct ReferenceRow {
    std::string key;
    int column; // plain, Shift, Ctrl, Alt
    uint16_t word;
};

// The reference's rows: every key with each modifier and the word the classic service gives,
// in the order of the table's keys.
std::vector<ReferenceRow> reference_rows() {
    // The source root is three parents up from the path of this source: the file name, unit and
    // tests are taken off.
    const std::filesystem::path source_root =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    std::ifstream in(source_root / "tests/data/bios_keys.tsv");
    std::vector<ReferenceRow> rows;
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, modifier, word;
        std::getline(fields, key, '\t');
        std::getline(fields, modifier, '\t');
        std::getline(fields, word, '\t');
        // An unknown modifier becomes -1, which equals no position in a group of four, so the
        // column check in the test stops there.
        const int column = modifier == "none"    ? 0
                           : modifier == "shift" ? 1
                           : modifier == "ctrl"  ? 2
                           : modifier == "alt"   ? 3
                                                 : -1;
        // The file's "none" becomes 0, the table's own mark for no word. Other words are read as
        // hexadecimal, and stoul throws on text that is no number.
        rows.push_back(ReferenceRow{
            key, column,
            word == "none" ? uint16_t{0} : static_cast<uint16_t>(std::stoul(word, nullptr, 16))});
    }
    return rows;
}

// The table was made from the keyboard reference once; a word changed on either side since
// shows here. With it, EveryWordHasOneNameThatGivesItBack holds for the reference.
TEST(PcKeyboard, TheTableGivesTheReferenceWords) {
    const std::vector<ReferenceRow> rows = reference_rows();
    // A key has four rows, one for each modifier column. The size is asserted first because the
    // loop indexes PC_KEY_WORDS with i / 4.
    ASSERT_EQ(rows.size(), size_t{PC_KEY_COUNT} * 4);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ReferenceRow& row = rows[i];
        ASSERT_EQ(row.key, rows[i - i % 4].key) << "four rows a key, line " << i + 2;
        ASSERT_EQ(row.column, static_cast<int>(i % 4)) << row.key;
        EXPECT_EQ(PC_KEY_WORDS[i / 4][row.column], row.word) << row.key << " column " << row.column;
    }
}

TEST(PcKeyboard, KeyNamesAreDistinctWhateverTheCase) {
    std::set<std::string> seen;
    for (const char* name : PC_KEY_NAMES) {
        std::string folded(name);
        for (char& c : folded)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // second is false when the folded name is already in the set. Names are read in any case,
        // so two that differ only in case could not be told apart.
        EXPECT_TRUE(seen.insert(folded).second) << name;
    }
}

TEST(PcKeyboard, EveryWordHasOneNameThatGivesItBack) {
    // A set, because several keystrokes can give one word: Esc and Shift+Esc both give 0x011B,
    // which is to be named once.
    std::set<uint16_t> words;
    for (const auto& row : PC_KEY_WORDS)
        for (uint16_t w : row)
            if (w != 0)
                words.insert(w);
    std::set<std::string> names;
    for (uint16_t w : words) {
        std::string name = name_of(w);
        ASSERT_NE(name, "(none)") << std::hex << w;
        EXPECT_TRUE(names.insert(name).second) << name;
        uint16_t back = 0;
        EXPECT_EQ(word_of(name, back), KeyNameStatus::word) << name;
        EXPECT_EQ(back, w) << name;
    }
}

TEST(PcKeyboard, NamesAsTheKeysAreLabelled) {
    struct Case {
        uint16_t word;
        const char* name;
    };
    // The high byte tells the key and the low byte the character, and both count: 0x1C0D is Enter
    // while 0x320D, with the same low byte, is Ctrl+M.
    for (Case c : {Case{0x4300, "F9"},         {0x7300, "Ctrl+Left"}, {0x8000, "Alt+9"},
                   {0x5400, "Shift+F1"},       {0x1E01, "Ctrl+A"},    {0x1E61, "A"},
                   {0x1E41, "Shift+A"},        {0x4E2B, "keypad +"},  {0x4A2D, "keypad -"},
                   {0x372A, "keypad *"},       {0x1C0D, "Enter"},     {0x320D, "Ctrl+M"},
                   {0x1C0A, "Ctrl+Enter"},     {0x011B, "Esc"},       {0x0E08, "Backspace"},
                   {0x0E7F, "Ctrl+Backspace"}, {0x0F00, "Shift+Tab"}, {0x3920, "Space"},
                   {0x4700, "Home"},           {0x8400, "Ctrl+PgUp"}, {0x5300, "Del"},
                   {0x4737, "keypad 7"},       {0x532E, "keypad ."},  {0x352F, "/"},
                   {0x2B1C, "Ctrl+\\"},        {0x1A1B, "Ctrl+["},    {0x0300, "Ctrl+2"},
                   {0x8300, "Alt+="},          {0x0D2B, "Shift+="}})
        EXPECT_EQ(name_of(c.word), c.name) << std::hex << c.word;
    // Words no keystroke gives through the classic service.
    for (uint16_t w : {0x0000, 0x8500, 0x1234, 0x4C00, 0x48E0})
        EXPECT_EQ(name_of(w), "(none)") << std::hex << w;
}

TEST(PcKeyboard, NamesReadInAnyCaseAndOrder) {
    struct Case {
        const char* name;
        KeyNameStatus status;
        uint16_t word;
    };
    for (Case c : {Case{"ctrl+left", KeyNameStatus::word, 0x7300},
                   {"Shift+Ctrl+Left", KeyNameStatus::word, 0x7300}, // Ctrl over Shift
                   {"Ctrl+Alt+A", KeyNameStatus::word, 0x1E00},      // Alt over Ctrl
                   {"KEYPAD HOME", KeyNameStatus::word, 0x4700},
                   {"keypad Enter", KeyNameStatus::word, 0x1C0D},
                   {"Shift+Esc", KeyNameStatus::word, 0x011B},
                   {"Alt+-", KeyNameStatus::word, 0x8200},
                   {"Ctrl+1", KeyNameStatus::no_word, 0},
                   {"F11", KeyNameStatus::no_word, 0},
                   {"Ctrl+", KeyNameStatus::no_key, 0},
                   {"Ctrl+Ctrl+F1", KeyNameStatus::modifier_twice, 0},
                   {"ctrl+Alt+CTRL+F1", KeyNameStatus::modifier_twice, 0},
                   {"Meta+A", KeyNameStatus::no_key, 0},
                   {"F", KeyNameStatus::word, 0x2166},
                   {"F1 ", KeyNameStatus::no_key, 0},
                   {"", KeyNameStatus::no_key, 0}}) {
        uint16_t word = 0;
        EXPECT_EQ(word_of(c.name, word), c.status) << c.name;
        if (c.status == KeyNameStatus::word) {
            EXPECT_EQ(word, c.word) << c.name;
        }
    }
}

// The enhanced keyboard's 101 keys, each once: the two entries of a keypad key share its place,
// no two keys overlap, all lie on the board, and the four full rows of the main block are 15
// keys wide without a gap, as on the keyboard.
TEST(PcKeyboard, KeysSitOnTheEnhancedKeyboard) {
    std::vector<PcKeyPlace> keys;
    for (int key = 0; key < PC_KEY_COUNT; ++key)
        if (!pc_key_numlock_on(static_cast<PcKey>(key)))
            keys.push_back(PC_KEY_PLACES[key]);
    for (const PcSilentKey& key : PC_SILENT_KEYS)
        keys.push_back(key.place);
    ASSERT_EQ(keys.size(), 101u);
    for (size_t i = 0; i < keys.size(); ++i) {
        const PcKeyPlace& a = keys[i];
        EXPECT_LE(a.x + a.width, PC_KEYBOARD_WIDTH) << i;
        EXPECT_LE(a.y + a.height, PC_KEYBOARD_HEIGHT) << i;
        for (size_t j = 0; j < i; ++j) {
            const PcKeyPlace& b = keys[j];
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x ||
                               a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << "keys " << i << " and " << j << " overlap";
        }
    }
    // The keypad's NumLock pairs: the key that gives a digit with NumLock on gives the same
    // scan code with it off.
    for (int on = 0; on < PC_KEY_COUNT; ++on) {
        if (!pc_key_numlock_on(static_cast<PcKey>(on)))
            continue;
        int pairs = 0;
        for (int off = 0; off < PC_KEY_COUNT; ++off)
            if (pc_key_numlock_off(static_cast<PcKey>(off)) &&
                std::memcmp(&PC_KEY_PLACES[on], &PC_KEY_PLACES[off], sizeof(PcKeyPlace)) == 0) {
                ++pairs;
                EXPECT_EQ(PC_KEY_WORDS[on][0] >> 8, PC_KEY_WORDS[off][1] >> 8) << PC_KEY_NAMES[on];
            }
        EXPECT_EQ(pairs, 1) << PC_KEY_NAMES[on];
    }
    for (int row = 6; row <= 18; row += PC_KEY_QUARTERS) {
        int width = 0;
        for (const PcKeyPlace& key : keys)
            if (key.y == row && key.x < 15 * PC_KEY_QUARTERS)
                width += key.width;
        EXPECT_EQ(width, 15 * PC_KEY_QUARTERS) << "row at " << row;
    }
}

} // namespace
