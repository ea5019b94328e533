// The text form: the dump of the defaults as reviewed, every odd value a file can hold shown and
// kept, partial and bad texts, and the round trip over real files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <time.h>

#include "config_text/config_text.h"
#include "config_text/text_values.h"
#include "fuzz/text_round_trip.h"
#include "platform/pc_keyboard.h"
#include "support/case_names.h"
#include "support/config_files.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Goes up from the file to tests/unit, tests and the root. The path is the one given to the
// compiler, so the sources must still be reachable there when the tests run.
const fs::path SOURCE_ROOT = fs::path(__FILE__).parent_path().parent_path().parent_path();

// Read as binary, so that line ends are compared as they are stored. A file that cannot be opened
// gives an empty text, which then shows up as a failed comparison.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs of blanks as one, so that expected lines need not count the padding.
std::string squeeze(const std::string& text) {
    // Only spaces are joined, not tabs, and a run at the start of the text stays as one space.
    // Blanks inside a quoted list are squeezed as well, so expected lines must be written that
    // way.
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

// The last line counts with or without a newline at its end.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(squeeze(line));
    return lines;
}

// The part of the record that a file stores, without the signature: 346 bytes for an empty map,
// 682 for 56 bindings. The count must not be negative, as the cast would turn it into a huge size.
size_t used_size(const ConfigRecord& record) {
    return CONFIG_FIXED_SIZE + static_cast<size_t>(record.binding_count) * KEY_BINDING_SIZE;
}

// The counts are compared first, so that the size taken from a holds for b too. Bytes past the
// bindings in use are left out, since no file keeps them.
bool same_image(const ConfigRecord& a, const ConfigRecord& b) {
    return a.binding_count == b.binding_count && std::memcmp(&a, &b, used_size(a)) == 0;
}

// Puts the messages into one list, all errors before all warnings whatever their lines, in the
// form "3: text" or "3: warning: text". The result of the restore itself goes to ok.
std::vector<std::string> restore_messages(const std::string& text, ConfigRecord& record, bool& ok) {
    TextMessages messages;
    ok = restore_config(text, record, messages);
    std::vector<std::string> shown;
    for (const auto* kind : {&messages.errors, &messages.warnings})
        for (const TextMessage& m : *kind)
            shown.push_back(std::to_string(m.line) + ": " + (m.error ? "" : "warning: ") + m.text);
    return shown;
}

// Compared byte for byte, padding and comments included, so a change in the wording or layout of
// the dump needs the same change in the data file.
TEST(ConfigText, DumpOfTheDefaultsIsTheReviewedText) {
    EXPECT_EQ(dump_config(DEFAULT_CONFIG),
              read_text(SOURCE_ROOT / "tests/data/default_config.txt"));
}

// The size is given because the bytes may hold NULs of their own. The rest of the list becomes
// zero. size may be at most EXTENSION_LIST_SIZE.
void set_list(char* list, const char* bytes, size_t size) {
    std::memset(list, 0, EXTENSION_LIST_SIZE);
    std::memcpy(list, bytes, size);
}

// Replaces the count and the first bindings only. Older bindings past the new count stay in
// memory, so a test that compares whole records clears the array first.
void set_keys(ConfigRecord& r, const std::vector<KeyBinding>& bindings) {
    r.binding_count = static_cast<int16_t>(bindings.size());
    std::copy(bindings.begin(), bindings.end(), r.bindings);
}

// Each odd value is shown on its line of the dump, and the text restores to the very record.
void expect_shown_and_kept(const ConfigRecord& record, const char* line) {
    const std::string text = dump_config(record);
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << text;

    // Starts from the defaults and not from the record, so that a changed value the dump left out
    // would come back as the default and be noticed.
    ConfigRecord restored = DEFAULT_CONFIG;
    bool ok = false;
    const auto messages = restore_messages(text, restored, ok);
    EXPECT_TRUE(ok) << testing::PrintToString(messages);
    EXPECT_TRUE(same_image(restored, record));
}

// change is a plain function pointer, so the lambdas in the table cannot capture anything. line
// must match a whole line of the dump, comment included.
struct OddFieldCase {
    const char* name;
    void (*change)(ConfigRecord&);
    const char* line; // in the dump, blanks squeezed
};

class OddFields : public testing::TestWithParam<OddFieldCase> {};

TEST_P(OddFields, AreShownAndKept) {
    ConfigRecord record = DEFAULT_CONFIG;
    GetParam().change(record);
    expect_shown_and_kept(record, GetParam().line);
}

// A colour word holds the text colour in its low four bits, the background in the next three and
// blinking in the eighth: 0xF0 is black (0) on light grey (7), blinking. In the flags the two
// lowest bits are the screen switches, so 0x8106 leaves 0x8104 as other bits. A list is shown up
// to its last byte that is not zero, which keeps text behind a NUL.
const OddFieldCase ODD_FIELD_CASES[] = {
    {"unknown_flag_bits", [](ConfigRecord& r) { r.flags = static_cast<int16_t>(0x8106); },
     "flags = 0x8106 # other bits 0x8104; the switches above win"},
    {"screen_switches_by_name", [](ConfigRecord& r) { r.flags = TALL_SCREEN; },
     "tall_screen = yes"},
    {"negative_size", [](ConfigRecord& r) { r.force_width = -5; }, "force_width = -5 # off"},
    {"forced_size", [](ConfigRecord& r) { r.force_height = 50; }, "force_height = 50"},
    {"switch_of_one", [](ConfigRecord& r) { r.case_sensitive = 1; },
     "case_sensitive = 1 # yes, stored as this number; the menus store -1"},
    {"switch_of_minus_two", [](ConfigRecord& r) { r.strip_spaces = -2; },
     "strip_spaces = -2 # yes, stored as this number; the menus store -1"},
    {"bytes_after_nul", [](ConfigRecord& r) { set_list(r.binary_exts, "EXE\0\0X\0Y", 8); },
     "binary_exts = \"EXE\\x00\\x00X\\x00Y\" # the bytes after the NUL are kept"},
    {"list_without_nul",
     [](ConfigRecord& r) { std::memset(r.fold_exts, 'C', EXTENSION_LIST_SIZE); },
     "fold_exts = \"CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"
     "CCCC\" # no NUL ends the list: all 80 bytes are text"},
    {"list_with_escapes", [](ConfigRecord& r) { set_list(r.wrap_exts, "A B\"C\\D\xB3\t#", 10); },
     "wrap_exts = \"A B\\\"C\\\\D\\xB3\\x09#\""},
    {"empty_list", [](ConfigRecord& r) { set_list(r.indent_exts, "", 0); }, "indent_exts = \"\""},
    {"wrap_column_zero", [](ConfigRecord& r) { r.wrap_column = 0; },
     "wrap_column = 0 # below 1: the menus never store it"},
    {"tab_size_negative", [](ConfigRecord& r) { r.tab_size = -32768; },
     "tab_size = -32768 # below 1: the menus never store it"},
    {"blinking_colour", [](ConfigRecord& r) { r.color_normal = 0xF0; },
     "color_normal = 0xF0 # black on light grey, blinking"},
    {"colour_high_byte", [](ConfigRecord& r) { r.color_folded = 0x011F; },
     "color_folded = 0x011F # white on blue, high byte 0x01"},
    {"colour_word_all_set", [](ConfigRecord& r) { r.color_message = -1; },
     "color_message = 0xFFFF # white on light grey, blinking, high byte 0xFF"},
    {"empty_key_map", [](ConfigRecord& r) { r.binding_count = 0; },
     "keys = none # the key map is empty"},
};

INSTANTIATE_TEST_SUITE_P(ConfigText, OddFields, testing::ValuesIn(ODD_FIELD_CASES),
                         case_name<OddFieldCase>);

struct OddKeyCase {
    const char* name;
    std::vector<KeyBinding> keys; // the whole key map
    const char* line;             // the last binding's, blanks squeezed
};

class OddKeys : public testing::TestWithParam<OddKeyCase> {};

TEST_P(OddKeys, AreShownAndKept) {
    // The map of the defaults is replaced whole, so the case's own bindings are the only key lines
    // in the dump.
    ConfigRecord record = DEFAULT_CONFIG;
    set_keys(record, GetParam().keys);
    expect_shown_and_kept(record, GetParam().line);
}

// A key word is stored sign-extended: -0x7C00 is 0xFFFF8400 and is shown as the word 0x8400,
// Ctrl+PgUp. The positive 0x8400 has the same low half but is a different key code, so the dump
// gives it in decimal, 33792. Were both written as 0x8400, the restore could not tell them apart.
const OddKeyCase ODD_KEY_CASES[] = {
    {"command_above_55", {{0x4300, 60}}, "key F9 (0x4300) = 60 # no such command"},
    {"command_zero", {{0x4300, 0}}, "key F9 (0x4300) = 0 # unbound"},
    {"command_negative", {{0x4300, -3}}, "key F9 (0x4300) = -3 # no such command"},
    {"same_key_twice",
     {{0x3B00, 40}, {0x3B00, 41}},
     "key F1 (0x3B00) = 41 # open file; bound again: the menus show the first binding"},
    {"word_no_key_gives", {{0x4C00, 1}}, "key 0x4C00 = 1 # left; no key gives this word"},
    {"word_zero", {{0, 1}}, "key 0x0000 = 1 # left; no key gives this word"},
    {"high_word_set", {{-0x7C00, 2}}, "key Ctrl+PgUp (0x8400) = 2 # right"},
    {"high_word_not_the_sign",
     {{0x8400, 2}},
     "key 33792 = 2 # right; not a key word: a key code the keyboard never gives"},
    {"other_key_code",
     {{INT32_MIN, 2}},
     "key -2147483648 = 2 # right; not a key word: a key code the keyboard never gives"},
};

INSTANTIATE_TEST_SUITE_P(ConfigText, OddKeys, testing::ValuesIn(ODD_KEY_CASES),
                         case_name<OddKeyCase>);

// text is restored over the defaults, and change makes the same edit directly on a second copy of
// them.
struct PartialCase {
    const char* name;
    const char* text;
    void (*change)(ConfigRecord&);
};

class PartialTexts : public testing::TestWithParam<PartialCase> {};

// What a text names changes; everything else stays as it was.
TEST_P(PartialTexts, ChangeOnlyWhatTheyName) {
    ConfigRecord expected = DEFAULT_CONFIG;
    GetParam().change(expected);
    ConfigRecord record = DEFAULT_CONFIG;
    bool ok = false;
    const auto messages = restore_messages(GetParam().text, record, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(messages, std::vector<std::string>{});
    // Takes in the bytes past the key map too, which is why the cases that empty the map clear the
    // whole array in their expected record.
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0)
        << config_difference(record, expected);
}

// Besides the values, the cases cover the freedom of the form: a byte order mark, CRLF, tabs
// around the equals sign, a missing last newline, comments after a value, and names in either
// case.
const PartialCase PARTIAL_CASES[] = {
    {"one_field", "tab_size = 8\n", [](ConfigRecord& r) { r.tab_size = 8; }},
    {"bom_crlf_no_final_newline",
     "\xEF\xBB\xBF# comment\r\n\r\nwrap_column=60\r\ntab_size\t=\t0x10",
     [](ConfigRecord& r) {
         r.wrap_column = 60;
         r.tab_size = 16;
     }},
    {"words_for_values",
     "case_sensitive = YES\nstrip_spaces = no\nforce_width = off\nflags = 3 # both\n",
     [](ConfigRecord& r) {
         // Yes is stored as -1, with all bits set, and not as 1.
         r.case_sensitive = -1;
         r.strip_spaces = 0;
         r.flags = 3;
     }},
    {"colour_by_name", "color_normal = white on blue\ncolor_folded = Yellow on light gray\n",
     [](ConfigRecord& r) {
         // The background goes into the upper half of the byte: white is 15 and blue 1, giving
         // 0x1F, while yellow is 14 and light gray 7, giving 0x7E. Gray and grey both count.
         r.color_normal = 0x1F;
         r.color_folded = 0x7E;
     }},
    {"bare_and_quoted_lists",
     "binary_exts = EXE,COM,BIN  # a comment\nfold_exts = \"C,H#not-a-comment\"\n"
     "wrap_exts = \"\"\n",
     [](ConfigRecord& r) {
         // A bare list ends before the comment and loses the blanks in front of it, leaving 11
         // bytes. In quotes the # belongs to the list, so all 17 bytes are kept.
         set_list(r.binary_exts, "EXE,COM,BIN", 11);
         set_list(r.fold_exts, "C,H#not-a-comment", 17);
         set_list(r.wrap_exts, "", 0);
     }},
    {"screen_switches_over_flags", "tall_screen = yes\nflags = 0x0101\nwide_screen = no\n",
     [](ConfigRecord& r) { r.flags = 0x0102; }},
    {"keys_by_number_and_name",
     "keys = none\nkey 17152 = 1\nkey 0x4400 = 2\nkey shift+f1 (0x5400) = 3\nkey -31744 = 4\nkey = "
     "= 5\n"
     "key Alt+= = Match Brace\nkey keypad + (0x4E2B)=6\n",
     [](ConfigRecord& r) {
         // After keys = none the unused bindings are zero, so the old ones must go before the new
         // are set. In the text, 17152 is 0x4300 in decimal, -31744 is the sign-extended word
         // 0x8400, and "key = = 5" binds the key named by an equals sign.
         std::memset(r.bindings, 0, sizeof r.bindings);
         set_keys(r, {{0x4300, 1},
                      {0x4400, 2},
                      {0x5400, 3},
                      {-0x7C00, 4},
                      {0x0D3D, 5},
                      {-0x7D00, 15},
                      {0x4E2B, 6}});
     }},
    {"empty_key_map", "keys = none\n",
     [](ConfigRecord& r) {
         // Setting the count to zero would not be enough: the restore clears the bindings
         // themselves, and the comparison sees them.
         std::memset(r.bindings, 0, sizeof r.bindings);
         r.binding_count = 0;
     }},
};

INSTANTIATE_TEST_SUITE_P(ConfigText, PartialTexts, testing::ValuesIn(PARTIAL_CASES),
                         case_name<PartialCase>);

// Every word the keyboard gives is read back from its name alone, from its BIOS word and from its
// key code.
TEST(ConfigText, EveryKeyWordIsReadByNameAndByNumber) {
    // Several keys can give the same word, so each is taken once; a repeated one would be reported
    // as bound again and upset the count below. Zero marks a place in the table where a key gives
    // no word.
    std::vector<uint16_t> words;
    for (const auto& row : PC_KEY_WORDS)
        for (uint16_t w : row)
            if (w != 0 && std::find(words.begin(), words.end(), w) == words.end())
                words.push_back(w);
    // The whole set is run once for each way of writing a key, always after keys = none, so that
    // the map holds just these bindings in the order of their lines.
    enum Form { name, bios_word, key_code };
    for (Form form : {name, bios_word, key_code}) {
        std::string text = "keys = none\n";
        for (uint16_t w : words) {
            char spec[PC_KEY_NAME_SIZE] = "";
            if (form == name) {
                ASSERT_TRUE(pc_word_name(w, spec)) << std::hex << w;
            } else {
                // From 0x8000 on the two number forms differ: the BIOS word is written 0x8400, the
                // key code as the negative -31744. Both must be stored as the same key.
                std::snprintf(spec, sizeof spec, form == bios_word ? "0x%04X" : "%d",
                              form == bios_word ? w : static_cast<int16_t>(w));
            }
            text += "key " + std::string(spec) + " = 1\n";
        }
        ConfigRecord record = DEFAULT_CONFIG;
        bool ok = false;
        const auto messages = restore_messages(text, record, ok);
        ASSERT_TRUE(ok) << form << ": " << testing::PrintToString(messages);
        ASSERT_EQ(record.binding_count, static_cast<int>(words.size())) << form;
        // Binding i comes from line i + 2, since lines count from 1 and the first is keys = none.
        for (size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(record.bindings[i].key, static_cast<int16_t>(words[i]))
                << form << ", line " << i + 2;
    }
}

// messages is empty unless a case gives it, so a case without any also demands that the text is
// taken without a warning.
struct KeyLineCase {
    const char* name;
    const char* text;
    std::vector<KeyBinding> map;            // afterwards, in its order
    std::vector<std::string> messages = {}; // errors, then warnings
};

class KeyLines : public testing::TestWithParam<KeyLineCase> {};

// Key lines change the map of the file as field lines change their fields: one key each, every
// other binding left; after keys = none they are the map exactly as written.
TEST_P(KeyLines, MergeLikeFieldLines) {
    ConfigRecord record = DEFAULT_CONFIG;
    // F1 (0x3B00) is bound twice, first and third, to show what a line for a doubled key does. F2
    // and F3 stand between and after, to show that the order of the others is kept.
    set_keys(record, {{0x3B00, 40}, {0x3C00, 14}, {0x3B00, 41}, {0x3D00, 53}});
    const ConfigRecord before = record;
    bool ok = false;
    const auto messages = restore_messages(GetParam().text, record, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(messages, GetParam().messages);
    std::vector<std::pair<KeyCode, CommandNumber>> map;
    // The braces make a copy of each value. emplace_back takes its arguments by reference, and a
    // reference to a four-byte key inside six-byte bindings could be misaligned.
    for (int i = 0; i < record.binding_count; ++i)
        map.emplace_back(KeyCode{record.bindings[i].key},
                         CommandNumber{record.bindings[i].command});
    std::vector<std::pair<KeyCode, CommandNumber>> expected;
    for (const KeyBinding& b : GetParam().map)
        expected.emplace_back(KeyCode{b.key}, CommandNumber{b.command});
    EXPECT_EQ(map, expected);
    // The fields and the bytes past the map are as they were.
    EXPECT_EQ(std::memcmp(&record, &before, offsetof(ConfigRecord, binding_count)), 0);
    // set_keys left bindings of the defaults behind the four it set, so zeros here mean that the
    // restore cleared them. The two values are joined with a bitwise or, which is zero only if
    // both are.
    for (int i = record.binding_count; i < MAX_BINDINGS; ++i)
        EXPECT_EQ(record.bindings[i].key | record.bindings[i].command, 0) << i;
}

// The same line can mean two things. In a merge, "key F3 = 0" removes the binding, and a line for
// the doubled F1 rebinds the first and drops the second. After keys = none, a command of 0 and a
// second binding are stored as written, each with a warning, but none still removes a key bound
// earlier in the text.
const KeyLineCase KEY_LINE_CASES[] = {
    {"new_key_added",
     "key F9 = help\n",
     {{0x3B00, 40}, {0x3C00, 14}, {0x3B00, 41}, {0x3D00, 53}, {0x4300, 40}}},
    {"key_rebound_in_place",
     "key F2 = quit\n",
     {{0x3B00, 40}, {0x3C00, 48}, {0x3B00, 41}, {0x3D00, 53}}},
    {"key_bound_twice_keeps_one", "key F1 = 5\n", {{0x3B00, 5}, {0x3C00, 14}, {0x3D00, 53}}},
    {"none_unbinds", "key F2 = none\nkey F1 = NONE\n", {{0x3D00, 53}}},
    {"zero_unbinds_as_the_dialog_does", "key F3 = 0\n", {{0x3B00, 40}, {0x3C00, 14}, {0x3B00, 41}}},
    {"unbinding_an_unbound_key",
     "key F9 = none\n",
     {{0x3B00, 40}, {0x3C00, 14}, {0x3B00, 41}, {0x3D00, 53}}},
    {"keys_none_empties", "keys = none\n", {}},
    {"after_keys_none_exactly_as_written",
     "tab_size = 4\nkeys = none\nkey F3 = 1\nkey F3 = 2\nkey F4 = 0\nkey F1 = 7\n",
     {{0x3D00, 1}, {0x3D00, 2}, {0x3E00, 0}, {0x3B00, 7}},
     {"4: warning: key F3 is bound again (first on line 3): the menus show the first",
      "5: warning: command 0 is none of 1 to 55: the key map dialog would unbind the key"}},
    {"none_after_keys_none_unbinds",
     "keys = none\nkey F5 = 1\nkey F6 = 2\nkey F5 = none\n",
     {{0x4000, 2}}},
    {"key_lines_before_keys_none_are_undone",
     "key F9 = 1\nkeys = none\nkey F4 = 3\n",
     {{0x3E00, 3}},
     {"2: warning: keys = none undoes the key lines before it (the first on line 1)"}},
};

INSTANTIATE_TEST_SUITE_P(ConfigText, KeyLines, testing::ValuesIn(KEY_LINE_CASES),
                         case_name<KeyLineCase>);

// text is a std::string and not a char pointer, because one case has a NUL byte in the middle of
// its text.
struct BadCase {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
};

class BadTexts : public testing::TestWithParam<BadCase> {};

// Every wrong line is told with its number, and the record stays as it was.
TEST_P(BadTexts, AreToldLineByLineAndChangeNothing) {
    // ok starts as true, so that the false expected below can only come from the restore.
    ConfigRecord record = DEFAULT_CONFIG;
    bool ok = true;
    std::vector<std::string> errors = restore_messages(GetParam().text, record, ok);
    // Warnings may come with the errors, but these cases are about errors only, so the warnings
    // are dropped before the lists are compared.
    std::erase_if(errors, [](const std::string& m) { return m.find("warning: ") != m.npos; });
    EXPECT_EQ(errors, GetParam().messages);
    EXPECT_FALSE(ok);
    // Holds for the good lines too: where tab_size = 8 stands beside a wrong line, the record
    // keeps its old tab size. A text is taken whole or not at all.
    EXPECT_EQ(std::memcmp(&record, &DEFAULT_CONFIG, sizeof record), 0);
}

// The keys start at 0x10000, above every 16-bit word, and each is different. That leaves the
// number of bindings as the only error, though each key brings a warning. The first line is 12
// bytes long, which a case below cuts off to get a merge.
std::string many_key_lines(int count) {
    std::string text = "keys = none\n";
    for (int i = 0; i < count; ++i)
        text += "key " + std::to_string(0x10000 + i) + " = 1\n";
    return text;
}

const BadCase BAD_CASES[] = {
    {"unknown_fields",
     "tab_sise = 8\nTab_Size = 8\n",
     {"1: unknown field \"tab_sise\"", "2: unknown field \"Tab_Size\""}},
    {"not_a_line",
     "\n# comment\ntab_size 8\n",
     {"3: expected field = value, or key KEY = COMMAND"}},
    {"bad_numbers",
     "tab_size = eight\nwrap_column = 70000\nforce_width = 0x\n",
     {"1: tab_size: \"eight\" is not a number",
      "2: wrap_column: \"70000\" is out of range (-32768 to 65535)",
      "3: force_width: \"0x\" is not a number"}},
    {"bad_switch",
     "case_sensitive = maybe\n",
     {"1: case_sensitive: \"maybe\" is not yes, no or a number"}},
    {"bad_colours",
     "color_normal = pink on blue\ncolor_message = white on yellow\n",
     {"1: color_normal: \"pink on blue\" is not a colour: a number or \"white on blue\"",
      "2: color_message: the background is one of the first eight colours, black to light grey"}},
    {"bad_lists",
     "binary_exts = \"EXE\nfold_exts = \"C\\qH\"\nwrap_exts = \"A\" B\nindent_exts = \"" +
         std::string(81, 'x') + "\"\n",
     {"1: binary_exts: the list has no closing quote",
      "2: fold_exts: unknown escape in the list; the list takes \\\", \\\\ and \\xHH",
      "3: wrap_exts: text after the closing quote",
      "4: indent_exts: the list has 81 bytes; it holds 80, the NUL that ends it among them"}},
    {"field_twice",
     "tab_size = 4\n\ntab_size = 5\n",
     {"3: tab_size is set twice (first on line 1)"}},
    {"bad_key_names",
     "key Ctrl+Q+ = 5\nkey Ctrl+1 = 5\nkey (0x4300) = 5\nkey = 5\n",
     {"1: key \"Ctrl+Q+\": no such key",
      "2: key \"Ctrl+1\": the keyboard gives no word for it; write the word as a number",
      "3: key \"\": no such key", "4: expected key KEY = COMMAND"}},
    {"name_and_word_differ", "key F9 (0x4400) = 5\n", {"1: key F9 is 0x4300, not 0x4400"}},
    {"bad_key_numbers",
     "key 0x12345 = 5\nkey 4294967296 = 5\nkey F9 (abc) = 5\n",
     {"1: key 0x12345: a BIOS word in hexadecimal is 0x0000 to 0xFFFF",
      "2: key 4294967296 is out of range for a key code", "3: key F9: \"abc\" is not a number"}},
    {"bad_commands",
     "key F9 = hlep\nkey F10 = 40000\nkey F8 =\n",
     {"1: command \"hlep\" is no command number or label",
      "2: command 40000 is out of range (-32768 to 32767)", "3: expected key KEY = COMMAND"}},
    {"bad_keys_line",
     "keys = some\n",
     {"1: keys takes only none, for an empty key map; bindings are key lines"}},
    {"no_keys_twice", "keys = none\nkeys = none\n", {"2: keys is set twice (first on line 1)"}},
    {"key_set_twice",
     "key F9 = 1\nkey F9 (0x4300) = none\n",
     {"2: key F9 (0x4300) is set twice (first on line 1); after keys = none a key may be bound "
      "twice"}},
    {"too_many_bindings", many_key_lines(513), {"514: more than 512 key bindings"}},
    {"too_many_merged", many_key_lines(457).substr(12), {"457: more than 512 key bindings"}},
    {"modifier_twice",
     "key Ctrl+Ctrl+F1 = 1\nkey Alt+Shift+alt+A = 1\n",
     {"1: key \"Ctrl+Ctrl+F1\": a modifier is given twice",
      "2: key \"Alt+Shift+alt+A\": a modifier is given twice"}},
    // One rule for both forms of a list: no control character as it stands.
    {"controls_in_lists",
     "binary_exts = A\0B\nfold_exts = C\x1B[2J\nwrap_exts = \"\a\"\nindent_exts = D\x7F\n"s,
     {"1: binary_exts: a control character in the list; write it in double quotes as \\xHH",
      "2: fold_exts: a control character in the list; write it in double quotes as \\xHH",
      "3: wrap_exts: a control character in the list; write it in double quotes as \\xHH",
      "4: indent_exts: a control character in the list; write it in double quotes as \\xHH"}},
    // A text with no statement restores nothing: it is no partial text, but no text at all.
    {"empty", "", {"0: nothing to restore: the text has no field or key line"}},
    {"only_comments_and_blanks",
     "\xEF\xBB\xBF# a comment\r\n\n   \t\n# another\n",
     {"0: nothing to restore: the text has no field or key line"}},
    // A line longer than any configuration needs is refused as a whole, by its number; what a
    // message quotes of a long word is cut.
    {"line_too_long",
     "tab_size = 8\ncolor_normal = " + std::string(5000, 'g') + "\n",
     {"2: the line is longer than 4096 bytes; no configuration line is"}},
    {"long_word_quoted_in_part",
     "color_normal = " + std::string(4000, 'g') + "\n",
     {"1: color_normal: \"" + std::string(60, 'g') +
      "...\" is not a colour: a number or \"white on blue\""}},
    {"bad_among_good_lines",
     "tab_size = 8\n# x\nwrap_column = -\nflags = 1\nfoo = 1\n",
     {"3: wrap_column: \"-\" is not a number", "5: unknown field \"foo\""}},
};

INSTANTIATE_TEST_SUITE_P(ConfigText, BadTexts, testing::ValuesIn(BAD_CASES), case_name<BadCase>);

// What the menus would refuse but a file can hold is taken, with a warning.
TEST(ConfigText, ValuesTheMenusRefuseAreTakenWithAWarning) {
    ConfigRecord record = DEFAULT_CONFIG;
    bool ok = false;
    const auto messages = restore_messages("keys = none\nwrap_column = 0\ncase_sensitive = 1\n"
                                           "color_normal = light red on blue blinking\n"
                                           "color_folded = 0x1F0\nkey 0x4C00 = 60\n"
                                           "key 65536 = 1\nkey F9 = 1\nkey F9 (0x4300) = 2\n"
                                           "binary_exts = \"A B\"\nfold_exts = C\xB3 D\n",
                                           record, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "2: warning: wrap_column 0 is below 1: the menus never store it",
                  "3: warning: case_sensitive 1: the menus store yes as -1",
                  "4: warning: color_normal 0x9C: the colour dialog never sets blink or a high "
                  "byte",
                  "5: warning: color_folded 0x01F0: the colour dialog never sets blink or a high "
                  "byte",
                  "6: warning: key 0x4C00: no key gives this word",
                  "6: warning: command 60 is none of 1 to 55: the key map dialog would unbind "
                  "the key",
                  "7: warning: key 65536: not a key word; the keyboard never gives it",
                  "9: warning: key F9 (0x4300) is bound again (first on line 8): the menus show "
                  "the first",
                  "10: warning: binary_exts: the list holds blanks or characters the menu does "
                  "not take",
                  "11: warning: fold_exts: the list holds blanks or characters the menu does "
                  "not take"}));
    EXPECT_EQ(record.wrap_column, 0);
    // Light red is 12 and blue 1, which makes 0x1C, and blinking adds 0x80: 0x9C.
    EXPECT_EQ(record.color_normal, 0x9C);
    // Both bindings of F9 are kept beside 0x4C00 and 65536: a warning leaves nothing out.
    EXPECT_EQ(record.binding_count, 4);
    EXPECT_EQ(record.bindings[0].command, 60);
}

// Counts the time the process itself has spent computing, so that other work on the machine, which
// would stretch the time on a wall clock, disturbs the measurement less.
double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Eight copies of text, one after the other.
std::string eight_times(const std::string& text) {
    std::string eight;
    for (int i = 0; i < 8; ++i)
        eight += text;
    return eight;
}

// The CPU time of work on eight copies of the input over that on the input itself, each
// repeated as often as the small one needs to take 20 ms: about 8 where the cost goes with the
// length, 64 where it goes with its square. The inputs are made before the clock runs.
double cost_ratio(const std::function<void(const std::string&)>& work, const std::string& input) {
    const std::string large = eight_times(input);
    int repeats = 0;
    const double start = cpu_seconds();
    // At least three runs are made even if the first takes more than 20 ms, which evens out a
    // single slow one.
    while (cpu_seconds() - start < 0.02 || repeats < 3) {
        work(input);
        ++repeats;
    }
    const double small = cpu_seconds() - start;
    const double large_start = cpu_seconds();
    // The large input is run as often as the small one was, so the quotient of the two times is
    // the ratio for a single run.
    for (int i = 0; i < repeats; ++i)
        work(large);
    return (cpu_seconds() - large_start) / small;
}

// What a hostile text can be made of costs time in proportion to its length: colour names of
// "gray" over and over, lines past the limit, a fault on every line, modifiers without end.
TEST(ConfigText, TimeGoesWithTheLengthOfTheText) {
    // 32 KiB here, and eight times that, 256 KiB, in the large run. The text is made of a valid
    // colour word throughout, so a reader that tried again from every word would show a cost that
    // grows with the square.
    std::string gray;
    while (gray.size() < 32u << 10)
        gray += "gray";
    // The limit of 20 lies between the 8 of a linear cost and the 64 of a quadratic one, with room
    // for uneven timing.
    EXPECT_LT(cost_ratio(
                  [](const std::string& colour) {
                      uint16_t word = 0;
                      // read_colour answers with a message, empty when the colour is taken, so
                      // this makes sure that the text was in fact refused.
                      EXPECT_FALSE(read_colour(colour, word).empty());
                  },
                  gray),
              20);
    // Each kind of line over and over.
    const std::string lines = "x\n" + std::string(5000, 'z') + "\nkey " + std::string(4000, 'C') +
                              "trl+Ctrl+Ctrl+F1 = 1\nkey " + std::string(4000, '+') +
                              " = 1\ncolor_normal = light gray" + std::string(4000, ' ') + "\n";
    std::string text;
    // Grows to at least 128 KiB, always by whole blocks. Each block has a line that is no
    // statement, one of 5000 bytes over the limit of 4096, and three just below it that have to be
    // parsed.
    while (text.size() < 128u << 10)
        text += lines;
    EXPECT_LT(cost_ratio(
                  [](const std::string& input) {
                      // A new record and new messages for each run, so that no run starts with
                      // what an earlier one collected.
                      ConfigRecord record = DEFAULT_CONFIG;
                      TextMessages messages;
                      EXPECT_FALSE(restore_config(input, record, messages));
                  },
                  text),
              20);
}

// A message quotes the start of a long text, cut between characters.
TEST(ConfigText, AnExcerptEndsOnACharacter) {
    // The limit is 60 bytes, and a text of just that length is quoted whole, without dots.
    EXPECT_EQ(excerpt(std::string(60, 'a')), std::string(60, 'a'));
    // The accented letter takes two bytes, the 60th and the 61st. Cutting at 60 would leave half
    // of it, so it is dropped and 59 bytes remain. One letter less in front, as on the next line,
    // and it just fits.
    EXPECT_EQ(excerpt(std::string(59, 'a') + "\u00e9bc"), std::string(59, 'a') + "...");
    EXPECT_EQ(excerpt(std::string(58, 'a') + "\u00e9bc"), std::string(58, 'a') + "\u00e9...");
}

// However many faults a text holds, a hundred of each kind are kept and the others counted.
TEST(ConfigText, MessagesPastTheLimitAreCountedNotKept) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "key 0x4C00 = 1\n"; // a warning each, and each but the first an error
    // No statement at all, which makes the 300th error and comes long after the limit: it is
    // counted but not kept.
    text += "x\n";
    ConfigRecord record = DEFAULT_CONFIG;
    TextMessages messages;
    EXPECT_FALSE(restore_config(text, record, messages));
    EXPECT_EQ(messages.error_count, 300u);
    EXPECT_EQ(messages.warning_count, 300u);
    // Stops the test here if the number is wrong, since front and back below must not be called on
    // an empty list.
    ASSERT_EQ(messages.errors.size(), MESSAGES_KEPT);
    EXPECT_EQ(messages.warnings.size(), MESSAGES_KEPT);
    EXPECT_EQ(messages.errors.front().line, 2);
    EXPECT_EQ(messages.errors.back().line, 101);
}

using RoundTrip = FileTest;

// Every seed of the fuzz targets, as a file: those that load come back byte for byte.
TEST_F(RoundTrip, SeedFilesComeBackByteForByte) {
    int loadable = 0;
    for (const char* target : {"fuzz_load_config", "fuzz_text_round_trip"})
        for (const auto& entry : fs::directory_iterator(SOURCE_ROOT / "fuzz/seeds" / target)) {
            const Bytes bytes = read_file(entry.path());
            bool loads = false;
            // An empty answer means that nothing went wrong, which also holds for a seed that is
            // no valid file. Whether it was loaded at all is told through loads.
            EXPECT_EQ(text_round_trip(bytes.data(), bytes.size(), "KOB.CFG", &loads), "")
                << entry.path();
            loadable += loads ? 1 : 0;
        }
    // Without this the test would pass even if every seed were refused and no round trip took
    // place.
    EXPECT_GT(loadable, 5);
}

// A random valid file: every field any value, lists with bytes after the NUL or none, keys
// that are names, other words and other codes, commands of any number, keys twice, and the
// map sorted or not.
Bytes random_file(std::mt19937& random) {
    // Any 16-bit value: the cast keeps the low half of the random number.
    auto word = [&] { return static_cast<int16_t>(random()); };
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    ConfigRecord r = DEFAULT_CONFIG;
    // About half of the fields keep their default. The changed ones are either any word or one of
    // -1, 0, 1 and 2, values around the switches that a free choice would hardly ever hit. For -1
    // the unsigned subtraction wraps round, and the cast brings it back.
    for (int16_t* field : {&r.flags, &r.force_width, &r.force_height, &r.wrap_column,
                           &r.case_sensitive, &r.tab_size, &r.strip_spaces, &r.ascii_only_print,
                           &r.color_normal, &r.color_message, &r.color_selected, &r.color_folded})
        if (chance(50))
            *field = chance(50) ? word() : static_cast<int16_t>(random() % 4 - 1);
    for (char* list : {r.binary_exts, r.fold_exts, r.indent_exts, r.wrap_exts}) {
        if (chance(50))
            continue;
        // From 0 to 80 bytes. At 80 no zero padding follows, so the list may have no NUL at all.
        const size_t length = random() % (EXTENSION_LIST_SIZE + 1);
        // Four bytes in five are printable, from 33 to 126. The others can be anything, including
        // a NUL with more text behind it or a byte the dump has to escape.
        for (size_t i = 0; i < EXTENSION_LIST_SIZE; ++i)
            list[i] =
                i < length ? static_cast<char>(chance(80) ? 33 + random() % 94 : random()) : 0;
    }
    // One map in ten is full, to reach the limit; the others have 0 to 79 bindings, so an empty
    // map can come up too.
    r.binding_count = static_cast<int16_t>(chance(10) ? MAX_BINDINGS : random() % 80);
    for (int i = 0; i < r.binding_count; ++i) {
        // Of ten keys about seven come from the keyboard's table, two are any sign-extended word
        // and one is any 32-bit code, which is mostly no key word. The table also has zeros, so
        // the word 0 gets in as well.
        const int kind = static_cast<int>(random() % 10);
        const uint16_t named = PC_KEY_WORDS[random() % PC_KEY_COUNT][random() % 4];
        KeyCode key = kind < 7   ? static_cast<int16_t>(named)
                      : kind < 9 ? static_cast<int16_t>(random())
                                 : static_cast<KeyCode>(random());
        // Repeats an earlier key now and then. The test for i > 0 has to come first, as there is
        // nothing to pick from before the first binding and the remainder would divide by zero.
        if (i > 0 && chance(5))
            key = r.bindings[random() % i].key;
        const auto command = static_cast<CommandNumber>(chance(90) ? 1 + random() % 55 : word());
        r.bindings[i] = KeyBinding{key, command};
    }
    // The sorted half has the unsigned order that a save writes. In the other half the order is
    // arbitrary, and the text form must keep it, because the first of two bindings for a key is
    // the one that counts.
    if (chance(50))
        std::sort(r.bindings, r.bindings + r.binding_count,
                  [](const KeyBinding& a, const KeyBinding& b) {
                      return static_cast<uint32_t>(a.key) < static_cast<uint32_t>(b.key);
                  });
    return config_image(r);
}

TEST_F(RoundTrip, GeneratedFilesComeBackByteForByte) {
    // The seed is fixed and the numbers are used without the library's distributions, so every run
    // makes the same files, and the number in a failure message is enough to find the file again.
    std::mt19937 random(12);
    for (int i = 0; i < 300; ++i) {
        const Bytes bytes = random_file(random);
        bool loads = false;
        ASSERT_EQ(text_round_trip(bytes.data(), bytes.size(), "KOB.CFG", &loads), "")
            << "file " << i;
        // Every generated file is meant to be valid. One that was refused would also give an empty
        // answer above, so the load is checked separately.
        ASSERT_TRUE(loads) << "file " << i;
    }
}

} // namespace
