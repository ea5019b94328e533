// The key remapping dialog, opened from the main menu by the key to be remapped.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "menus/remap_dialog.h"
#include "support/case_names.h"
#include "support/program_run.h"

namespace {

// Opens the dialog by pressing a key and checks what it shows, then how the key map in
// current_config ends up. The tests build the expected map as a plain vector, starting from map_of
// and changing the entries concerned, and same_map compares it with the result in order. A KeyStep
// is a group of keys with one snapshot, so the dialog is snapshot 2 under run_defaults_with and
// snapshot 1 under run_menu_with. This bit, set in the cursor's first scan line, hides the cursor.
constexpr uint8_t CURSOR_OFF_BIT = 0x20;

// The command list as its layout rule builds it from the command names: line n holds n, n + 20
// and n + 40 at positions 2, 28 and 54, the one-digit numbers with a second blank.
std::string command_list_line(int n) {
    std::string line;
    for (int command = n, position = 2; command <= COMMAND_COUNT; command += 20, position += 26) {
        // Pads with blanks up to the next column. resize would also cut a label that ran past that
        // position, so the labels have to fit their 26 characters.
        line.resize(position, ' ');
        line += std::to_string(command) + (command < 10 ? ":  " : ": ") + COMMAND_LABELS[command];
    }
    return line;
}

std::vector<KeyBinding> map_of(const ConfigRecord& record) {
    return {record.bindings, record.bindings + record.binding_count};
}

void put_map(ConfigRecord& record, const std::vector<KeyBinding>& map) {
    // Entries beyond the new count keep what they held. The map must not be longer than
    // MAX_BINDINGS, since the copy below does not check.
    record.binding_count = static_cast<int16_t>(map.size());
    std::copy(map.begin(), map.end(), record.bindings);
}

// Erases count characters of the field, types text and ends the field.
KeyStep replaced_by(int count, const std::string& text, uint16_t ending = KEY_ENTER) {
    // Parentheses matter here: they make count copies of the key, where braces would make a step
    // of two keys.
    KeyStep keys(count, KEY_BACKSPACE);
    KeyStep more = typed_line(text, ending);
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

bool same_map(const std::vector<KeyBinding>& a, const std::vector<KeyBinding>& b) {
    // Given both ends, std::equal is false for maps of different lengths. Comparing field by field
    // leaves out any padding in the entries.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](KeyBinding x, KeyBinding y) {
        return x.key == y.key && x.command == y.command;
    });
}

TEST(RemapDialog, DrawsTheBindingThePromptAndTheCommandList) {
    ProgramRun run = run_defaults_with({{KEY_LEFT}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    const Snapshot& dialog = run.snapshots.at(2);
    EXPECT_EQ(trimmed_row(dialog.video, 0), "");
    // 19200 is 0x4B00, the whole key word in decimal; the ascii number is its low byte, here 0.
    EXPECT_EQ(trimmed_row(dialog.video, 1), "  Key 19200 (ascii 0) is mapped to 1");
    EXPECT_EQ(trimmed_row(dialog.video, 2), "  Re-map it to: 1");
    EXPECT_EQ(trimmed_row(dialog.video, 3), "");
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(trimmed_row(dialog.video, 3 + n), command_list_line(n)) << "line " << n;
    // The longest line shown to fit: 55 starts at position 54, and its number and label take 22
    // characters more, which stays within 80 columns.
    EXPECT_EQ(command_list_line(15).size(), 76u);
    EXPECT_EQ(trimmed_row(dialog.video, 24), "");
    for (int row = 0; row < 25; ++row)
        EXPECT_TRUE(row_in_attribute(dialog.video, row, 0x70)) << "row " << row;
    // The field opens right after the prompt, with the normal cursor.
    EXPECT_EQ(dialog.screen.saved_row, 2);
    // The prompt fills columns 0 to 14 and a blank follows, so the field starts at 16. It already
    // holds the 1, which puts the cursor behind it at 17.
    EXPECT_EQ(dialog.screen.saved_column, 16);
    EXPECT_EQ(dialog.video.cursor_row, 2);
    EXPECT_EQ(dialog.video.cursor_column, 17);
    EXPECT_EQ(dialog.video.cursor_start, 6);
    // Back in the menu, the cursor is hidden again and the screen was cleared first.
    const Snapshot& menu = run.snapshots.at(3);
    // Only the hiding bit is tested; the other bits of the start line are left open.
    EXPECT_NE(menu.video.cursor_start & CURSOR_OFF_BIT, 0);
    EXPECT_EQ(trimmed_row(menu.video, 24), "");
    EXPECT_EQ(trimmed_row(menu.video, 19), "  (there are 56 keymaps)");
}

struct ShownCase {
    const char* name;
    uint16_t word;
    const char* first_line;
    const char* prompt_line;
};

class Shown : public testing::TestWithParam<ShownCase> {};

// The number shown is the word as a signed 16-bit value: Ctrl+PgUp is 0x8400, or 33792, less 65536
// gives -31744. The ascii part is the low byte, so 0x1E01 gives 1. For an unbound key the first
// line says 0 but the field opens empty.
TEST_P(Shown, KeyNumberCharacterAndCommandOfTheDefaults) {
    const ShownCase& c = GetParam();
    ProgramRun run = run_defaults_with({{c.word}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 1), c.first_line);
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 2), c.prompt_line);
}

INSTANTIATE_TEST_SUITE_P(
    RemapDialog, Shown,
    testing::Values(
        ShownCase{"CtrlA", KEY_CTRL_A, "  Key 7681 (ascii 1) is mapped to 39",
                  "  Re-map it to: 39"},
        ShownCase{"CtrlLeftBracket", KEY_CTRL_LEFT_BRACKET, "  Key 6683 (ascii 27) is mapped to 49",
                  "  Re-map it to: 49"},
        ShownCase{"UnboundF9", KEY_F9, "  Key 17152 (ascii 0) is mapped to 0", "  Re-map it to:"},
        ShownCase{"TopBitSet", KEY_CTRL_PAGE_UP, "  Key -31744 (ascii 0) is mapped to 0",
                  "  Re-map it to:"},
        ShownCase{"Zero", KEY_ZERO, "  Key 2864 (ascii 48) is mapped to 0", "  Re-map it to:"}),
    case_name<ShownCase>);

// One visit to the dialog: the key that opens it, the keys typed into the field including the one
// that ends it, and the command expected afterwards.
struct OutcomeCase {
    const char* name;
    uint16_t word;
    KeyStep field_keys;
    CommandNumber bound_to; // 0: the key ends unbound
};

class Outcomes : public testing::TestWithParam<OutcomeCase> {};

// Whatever the dialog does, the rest of the map keeps its entries and their order: a new key is
// appended, a rebound key stays in its place, an unbound key's entry is taken out.
TEST_P(Outcomes, ChangeOnlyTheKeysEntry) {
    const OutcomeCase& c = GetParam();
    ProgramRun run = run_defaults_with({{c.word}, c.field_keys});
    ASSERT_TRUE(run.completed);

    std::vector<KeyBinding> expected = map_of(DEFAULT_CONFIG);
    // The word takes the same signed form as the stored keys, or a word with its top bit set would
    // not be found in the map.
    KeyCode key = static_cast<int16_t>(c.word);
    auto entry = std::find_if(expected.begin(), expected.end(),
                              [key](KeyBinding b) { return b.key == key; });
    // Unbinding a key that has no entry must leave the map as it was, so there is nothing to erase
    // in that case.
    if (c.bound_to == 0) {
        if (entry != expected.end())
            expected.erase(entry);
    } else if (entry != expected.end()) {
        // Only the command changes, which keeps the entry at its index.
        entry->command = c.bound_to;
    } else {
        expected.push_back(KeyBinding{key, c.bound_to});
    }
    EXPECT_TRUE(same_map(map_of(current_config), expected));
    // Snapshot 3 is the menu after the dialog has closed; its count must follow the map.
    EXPECT_EQ(trimmed_row(run.snapshots.at(3).video, 19),
              "  (there are " + std::to_string(expected.size()) + " keymaps)");
    // Even the numbers that unbind, such as 56, are taken without a beep.
    EXPECT_EQ(run.end.video.bell_count, 0u);
}

// Esc drops what was typed and gives back the old command, so Ctrl+A keeps 39 and the unbound F9
// stays at 0. Left and F6 are the first and last entries of the defaults, where taking one out
// could go wrong at the edge. replaced_by needs as many backspaces as the old number has digits:
// one for Left's 1, two for Ctrl+A's 39.
INSTANTIATE_TEST_SUITE_P(
    RemapDialog, Outcomes,
    testing::Values(OutcomeCase{"UnboundEnterOnEmpty", KEY_F9, {KEY_ENTER}, 0},
                    OutcomeCase{"UnboundTypedIsAppended", KEY_F9, typed_line("12"), 12},
                    OutcomeCase{"UnboundEsc", KEY_F9, typed_line("12", KEY_ESC), 0},
                    OutcomeCase{"FirstEntryUnbound", KEY_LEFT, replaced_by(1, "0"), 0},
                    OutcomeCase{"LastEntryUnbound", 0x4000 /* F6 */, replaced_by(2, "0"), 0},
                    OutcomeCase{"EmptiedFieldUnbinds",
                                KEY_CTRL_A,
                                {KEY_BACKSPACE, KEY_BACKSPACE, KEY_ENTER},
                                0},
                    OutcomeCase{"AboveTheLastCommandUnbinds", KEY_LEFT, replaced_by(1, "56"), 0},
                    OutcomeCase{"LastCommandBinds", KEY_LEFT, replaced_by(1, "55"), 55},
                    OutcomeCase{"HexadecimalBinds", KEY_F9, typed_line("0x1f"), 31},
                    OutcomeCase{"BoundEscKeeps", KEY_CTRL_A, typed_line("5", KEY_ESC), 39},
                    OutcomeCase{"Rebound", KEY_CTRL_A, replaced_by(2, "7"), 7},
                    // 40000 wraps to -25536: no command, so the key is unbound.
                    OutcomeCase{"NegativeUnbinds", KEY_LEFT, replaced_by(1, "40000"), 0}),
    case_name<OutcomeCase>);

// Key words from 0x8500 up never come through the keyboard service, so the dialog is called
// directly here.
TEST(RemapDialog, KeyWithItsTopBitSetIsStoredAndFoundAsNegative) {
    // 0x8D00 is 36096, which as a signed 16-bit value is -29440.
    constexpr KeyCode CTRL_UP = static_cast<int16_t>(0x8D00);
    ProgramRun run = run_scripted({typed_line("12"), {KEY_ESC}}, [] {
        // No menu has run here, so the map and the screen mode that the dialog works with are set
        // first.
        current_config = DEFAULT_CONFIG;
        set_screen_mode(current_config.flags, 0, 0);
        remap_key(CTRL_UP);
        // The second call must find the entry made by the first; Esc then keeps its command 12.
        remap_key(CTRL_UP);
    });
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(trimmed_row(run.snapshots.at(0).video, 1), "  Key -29440 (ascii 0) is mapped to 0");
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 1), "  Key -29440 (ascii 0) is mapped to 12");
    ASSERT_EQ(current_config.binding_count, 57);
    // The 56 defaults fill indices 0 to 55, so the new entry is at 56. Its key is 32 bits wide,
    // low byte first, and the FF FF comes from extending the sign; the command follows in 16 bits.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&current_config.bindings[56]);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6),
              (std::vector<uint8_t>{0x00, 0x8D, 0xFF, 0xFF, 12, 0}));
    EXPECT_NE(run.end.video.cursor_start & CURSOR_OFF_BIT, 0);
}

TEST(RemapDialog, KeysTypedAfterTheKeyGoIntoTheField) {
    // All four keys arrive in one step, so the digits are already waiting when the dialog opens.
    // If it emptied the keyboard buffer first, they would be lost.
    ProgramRun run = run_defaults_with({{KEY_F9, 0x0534 /* 4 */, 0x0B30 /* 0 */, KEY_ENTER}});
    ASSERT_TRUE(run.completed);
    ASSERT_EQ(current_config.binding_count, 57);
    EXPECT_EQ(current_config.bindings[56].key, KEY_F9);
    EXPECT_EQ(current_config.bindings[56].command, 40);
    // The menu is snapshot 2 here, not 3, because the dialog found its keys waiting and took no
    // step of its own.
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 19), "  (there are 57 keymaps)");
}

TEST(RemapDialog, DuplicatedKeyChangesOnlyItsFirstEntry) {
    ConfigRecord record = DEFAULT_CONFIG;
    // Two default entries are overwritten, not added to, so the count stays at 56 and F9 appears
    // at indices 2 and 5.
    record.bindings[2] = {KEY_F9, 3};
    record.bindings[5] = {KEY_F9, 9};
    ProgramRun run = run_menu_with(record, {{KEY_F9}, replaced_by(1, "0"), {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 1), "  Key 17152 (ascii 0) is mapped to 3");
    std::vector<KeyBinding> expected = map_of(record);
    expected.erase(expected.begin() + 2);
    EXPECT_TRUE(same_map(map_of(current_config), expected));
    // With entry 2 gone the later ones move down by one, which brings the second F9 from index 5
    // to 4, still with its 9.
    EXPECT_EQ(current_config.bindings[4].command, 9);
}

// A command number placed in the record before the run, with the first line and the prompt line
// that the dialog should show for it.
struct StoredCase {
    const char* name;
    CommandNumber stored;
    const char* first_line;
    const char* prompt_line;
};

class FromAFile : public testing::TestWithParam<StoredCase> {};

// A file may hold numbers the dialog never leaves: Esc gives them back and they unbind; a
// command typed over them binds as usual.
TEST_P(FromAFile, StrayCommandsUnbindOnEscAndRebindWhenTyped) {
    const StoredCase& c = GetParam();
    ConfigRecord record = DEFAULT_CONFIG;
    record.bindings[3] = {KEY_F9, c.stored};
    // The first visit ends with Esc and removes the entry. The second finds F9 unbound and its
    // field empty, so the 7 stands alone; had 60 stayed in the field, the result would be 607.
    ProgramRun run =
        run_menu_with(record, {{KEY_F9}, {KEY_ESC}, {KEY_F9}, typed_line("7"), {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 1), c.first_line);
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 2), c.prompt_line);
    std::vector<KeyBinding> expected = map_of(record);
    expected.erase(expected.begin() + 3);
    // The 7 belongs at the end and not at index 3, which shows that Esc had really taken the old
    // entry out.
    expected.push_back({KEY_F9, 7});
    EXPECT_TRUE(same_map(map_of(current_config), expected));
}

// The field opens empty for 0 and for -3, though the first line shows the stored number as it is.
// 60 is above the last command but still appears in the field.
INSTANTIATE_TEST_SUITE_P(
    RemapDialog, FromAFile,
    testing::Values(
        StoredCase{"Zero", 0, "  Key 17152 (ascii 0) is mapped to 0", "  Re-map it to:"},
        StoredCase{"AboveTheLast", 60, "  Key 17152 (ascii 0) is mapped to 60",
                   "  Re-map it to: 60"},
        StoredCase{"Negative", -3, "  Key 17152 (ascii 0) is mapped to -3", "  Re-map it to:"}),
    case_name<StoredCase>);

// Fills all 512 entries with distinct keys from 0x0100 to 0x02FF, so F9 at 0x4300 is not among
// them. The commands run from 1 to 55 and start again: entry 7 has 8, entry 511 has 17.
ConfigRecord full_map() {
    ConfigRecord record = DEFAULT_CONFIG;
    std::vector<KeyBinding> map;
    for (int i = 0; i < MAX_BINDINGS; ++i)
        map.push_back({0x0100 + i, static_cast<CommandNumber>(1 + i % COMMAND_COUNT)});
    put_map(record, map);
    return record;
}

// A full map has no room for a new key: the bell sounds, no dialog opens, nothing is written.
TEST(RemapDialog, FullMapRefusesANewKey) {
    ConfigRecord record = full_map();
    ProgramRun run = run_menu_with(record, {{KEY_F9}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    // Snapshot 1 comes after F9 was pressed, and the title row checked next shows that the menu is
    // still up.
    EXPECT_EQ(run.snapshots.at(1).video.bell_count, 1u);
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 1), "  KOB 1.0 - configuration utility");
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 19), "  (there are 512 keymaps)");
    // The whole record is compared, so a write past the last binding's place inside it or a
    // changed count would show.
    EXPECT_EQ(std::memcmp(&current_config, &record, sizeof record), 0);
}

TEST(RemapDialog, FullMapStillRebindsAndUnbindsItsKeys) {
    ConfigRecord record = full_map();
    // The backspaces match the old commands, two for the 17 of the last key and one for the 8 of
    // entry 7. The last key is unbound while the map is still full.
    ProgramRun run = run_menu_with(
        record,
        {{0x0100 + 511}, replaced_by(2, "0"), {0x0100 + 7}, replaced_by(1, "20"), {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    std::vector<KeyBinding> expected = map_of(record);
    expected.pop_back();
    expected[7].command = 20;
    EXPECT_TRUE(same_map(map_of(current_config), expected));
    // No bell: a full map stands in the way of new keys only, not of those it already holds.
    EXPECT_EQ(run.end.video.bell_count, 0u);
}

} // namespace
