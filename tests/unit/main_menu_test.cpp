// The main menu on the emulated PC: what it draws, how keys choose items, and what each item
// does to the record and to the screen.
#include <cstring>
#include <gtest/gtest.h>

#include "console/screen.h"
#include "menus/main_menu.h"
#include "support/case_names.h"
#include "support/program_run.h"

namespace {

// Feeds scripted keys to the main menu and checks the screen, cursor and bell at each wait, then
// the record left in current_config. A run is a list of key steps: for tests that start at the
// menu, snapshot 0 is the first menu, and snapshot n shows the screen after n steps have been
// handled. An item that opens a field or dialog therefore takes two steps, one to open it and one
// to leave it, and a last ESC must end the menu or the run does not complete. The state after the
// menu returns is in run.end.
constexpr uint8_t CURSOR_OFF_BIT = 0x20;
// Stands on row 1, where the fields and dialogs put their own text, so finding it there shows that
// the menu is back.
const char* const TITLE = "  KOB 1.0 - configuration utility";

// The index is the screen row, so item 1 is on row 3 and item e on row 16. The rows are compared
// with their trailing blanks trimmed.
const std::vector<std::string> DEFAULT_MENU = {
    "",
    TITLE,
    "",
    "  1: Use wide screen (80 chars)? Yes",
    "  2: Use tall screen (50 lines)? No",
    "  3: Force screen width: Off",
    "  4: Force screen height: Off",
    "  5: Binary mode files: EXE,COM",
    "  6: Auto fold files: C,CPP,H,PAS",
    "  7: Auto indent on files: C,CPP,H,ASM,PAS",
    "  8: Word wrap on files: TXT,DOC",
    "  9: Word wrap at column: 75",
    "  a: Case sensitive searches? No",
    "  b: Tab size: 4",
    "  c: Strip spaces on save? Yes",
    "  d: Print only ASCII characters? Yes",
    "  e: Set colors",
    "",
    "  Press any key to re-map it",
    "  (there are 56 keymaps)",
    "",
    "  ESC to quit",
    "",
};

// Returns a copy, so a test can change its record and still compare with DEFAULT_CONFIG.
ConfigRecord defaults() {
    return DEFAULT_CONFIG;
}

bool cursor_hidden(const Snapshot& s) {
    // On the PC this bit of the cursor's start line turns the cursor off, whatever the line number
    // in the lower bits.
    return (s.video.cursor_start & CURSOR_OFF_BIT) != 0;
}

TEST(MainMenu, DrawsEverySettingOfTheDefaultsAndWaitsWithTheCursorHidden) {
    ProgramRun run = run_defaults_with({});
    ASSERT_TRUE(run.completed);
    const Snapshot& menu = run.snapshots.at(1);
    for (int row = 0; row < static_cast<int>(DEFAULT_MENU.size()); ++row) {
        EXPECT_EQ(trimmed_row(menu.video, row), DEFAULT_MENU[row]) << "row " << row;
        // The attribute is checked on blank rows too, where the text alone could not show that
        // they were painted.
        EXPECT_TRUE(row_in_attribute(menu.video, row, 0x70)) << "row " << row;
    }
    // The "No " of the toggles keeps its blank.
    EXPECT_EQ(row_text(menu.video, 4).substr(33, 3), "No ");
    // The 23 rows drawn are 0 to 22, so the cursor rests at the start of the row below them.
    EXPECT_EQ(menu.screen.row, 23);
    EXPECT_EQ(menu.screen.column, 0);
    EXPECT_TRUE(cursor_hidden(menu));
}

TEST(MainMenu, EscReturnsWithTheNormalCursorAndTheMenuStillShown) {
    ProgramRun run = run_menu_with(defaults(), {{KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_FALSE(cursor_hidden(run.end));
    EXPECT_EQ(run.end.video.cursor_start, 6);
    EXPECT_EQ(trimmed_row(run.end.video, 19), "  (there are 56 keymaps)");
    EXPECT_EQ(run.end.video.bell_count, 0u);
}

// The menu draws over what the screen holds: a mark left on a row it never writes shows
// whether an action cleared the screen before the next drawing.
ProgramRun run_over_mark(std::vector<KeyStep> steps) {
    // The mark goes in after the clear and before the menu, so whatever removes it happened inside
    // run_main_menu.
    return run_scripted(std::move(steps), [] {
        current_config = DEFAULT_CONFIG;
        set_screen_mode(current_config.flags, 0, 0);
        clear_screen();
        move_to(24, 0);
        put_text("mark");
        run_main_menu();
    });
}

struct ToggleCase {
    const char* name;
    // A BIOS key word: the scan code in the high byte and the character in the low one. 0x1E41 is
    // the A key giving 'A' (0x41); a bare 'a' has a zero scan code.
    uint16_t key;
    // A pointer to the member lets one test body check whichever switch the case names.
    int16_t ConfigRecord::*field;
    int row;
    const char* toggled;
};

class Toggles : public testing::TestWithParam<ToggleCase> {};

TEST_P(Toggles, FlipTheSwitchInPlaceWithoutClearing) {
    const ToggleCase& c = GetParam();
    // The first press flips the switch and the second flips it back, so snapshot 1 shows the
    // changed row and snapshot 2 must look like snapshot 0.
    ProgramRun run = run_over_mark({{c.key}, {c.key}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    const Snapshot& once = run.snapshots.at(1);
    const Snapshot& twice = run.snapshots.at(2);
    EXPECT_EQ(trimmed_row(once.video, c.row), c.toggled);
    // The untrimmed rows are compared: without a clear, "No" drawn over "Yes" would leave its s
    // behind unless a blank follows it.
    EXPECT_EQ(row_text(twice.video, c.row), row_text(run.snapshots.at(0).video, c.row));
    // The mark must outlast both presses, since a toggle only redraws over the old menu.
    for (const Snapshot* s : {&once, &twice})
        EXPECT_EQ(trimmed_row(s->video, 24), "mark");
    EXPECT_EQ(current_config.*c.field, DEFAULT_CONFIG.*c.field);
}

// Lower and upper case letters are both used, and the upper case ones carry a scan code, so the
// choice must rest on the character and ignore its case.
INSTANTIATE_TEST_SUITE_P(MainMenu, Toggles,
                         testing::Values(ToggleCase{"LowerA", 'a', &ConfigRecord::case_sensitive,
                                                    12, "  a: Case sensitive searches? Yes"},
                                         ToggleCase{"UpperA", 0x1E41, &ConfigRecord::case_sensitive,
                                                    12, "  a: Case sensitive searches? Yes"},
                                         ToggleCase{"LowerC", 'c', &ConfigRecord::strip_spaces, 14,
                                                    "  c: Strip spaces on save? No"},
                                         ToggleCase{"UpperD", 0x2044,
                                                    &ConfigRecord::ascii_only_print, 15,
                                                    "  d: Print only ASCII characters? No"}),
                         case_name<ToggleCase>);

// The menu stores -1 for yes and 0 for no, whatever non-zero value stood there.
TEST(MainMenu, ToggledSwitchesHoldMinusOneOrZero) {
    ConfigRecord record = defaults();
    record.case_sensitive = 5;
    record.strip_spaces = 0;
    // 5 counts as yes and turns to 0, while 0 turns to -1.
    ProgramRun run = run_menu_with(record, {{'a'}, {'C'}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(current_config.case_sensitive, 0);
    EXPECT_EQ(current_config.strip_spaces, -1);
}

TEST(MainMenu, ActionsThatWriteClearTheScreenBeforeTheNextDrawing) {
    // 9 opens the wrap column field and F9 the re-map dialog. Each is left with ESC, so the menu
    // is back at snapshots 2 and 4, and the last ESC quits.
    ProgramRun run = run_over_mark({{'9'}, {KEY_ESC}, {KEY_F9}, {KEY_ESC}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(trimmed_row(run.snapshots.at(0).video, 24), "mark");
    // The mark is gone after the field closes, so the screen was cleared and not just drawn over.
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 24), "");
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 1), TITLE);
    EXPECT_EQ(trimmed_row(run.snapshots.at(4).video, 1), TITLE);
}

// Keys typed while the menu draws are dropped: only the key pressed at the wait counts.
TEST(MainMenu, DropsKeysTypedAheadOfTheMenu) {
    ProgramRun run = run_scripted({{'a'}, {KEY_ESC}}, [] {
        current_config = DEFAULT_CONFIG;
        set_screen_mode(current_config.flags, 0, 0);
        // These two keys arrive when the keyboard is next polled, before the wait that takes the
        // scripted 'a'. If they were kept, c and d would flip their switches.
        script_on_next_poll({'c', 'd'});
        run_main_menu();
    });
    ASSERT_TRUE(run.completed);
    // The 'a' given at the wait did act, so the flush does not swallow keys meant for the menu.
    EXPECT_EQ(current_config.case_sensitive, -1);
    EXPECT_EQ(current_config.strip_spaces, DEFAULT_CONFIG.strip_spaces);
    EXPECT_EQ(current_config.ascii_only_print, DEFAULT_CONFIG.ascii_only_print);
}

TEST(MainMenu, KeypadDigitActsAsItsItem) {
    ProgramRun run = run_menu_with(defaults(), {{KEY_KEYPAD_1}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    // The defaults have only the wide flag set, so flipping it leaves 0, and the screen drops to
    // 40 columns at once.
    EXPECT_EQ(current_config.flags, 0);
    EXPECT_EQ(run.snapshots.at(1).video.columns, 40);
}

TEST(MainMenu, UpperCaseEOpensTheColourDialog) {
    ProgramRun run = run_menu_with(defaults(), {{0x1245 /* E */}, {KEY_ESC}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 1), "  Select the color to alter:");
}

struct RemapKeyCase {
    const char* name;
    uint16_t word;
};

// Any key that is no menu item opens the dialog that re-maps that same key; the cases take
// control, function, cursor and plain keys.
class KeysThatRemap : public testing::TestWithParam<RemapKeyCase> {};

TEST_P(KeysThatRemap, OpenTheDialogForThemselves) {
    uint16_t word = GetParam().word;
    ProgramRun run = run_menu_with(defaults(), {{word}, {KEY_ESC}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    // The key word is shown as a signed 16-bit number, so words from 0x8000 up come out negative.
    // The blank, 0x3920, reads as "Key 14624 (ascii 32)".
    std::string expected = "  Key " + std::to_string(static_cast<int16_t>(word)) + " (ascii " +
                           std::to_string(word & 0xFF) + ")";
    // Only the start of the row is compared, as more text may follow on it.
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 1).substr(0, expected.size()), expected);
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 1), TITLE);
    // Leaving the dialog with ESC must change no field of the record, keymaps included.
    EXPECT_EQ(config_difference(current_config, DEFAULT_CONFIG), "");
}

INSTANTIATE_TEST_SUITE_P(MainMenu, KeysThatRemap,
                         testing::Values(RemapKeyCase{"Zero", KEY_ZERO},
                                         RemapKeyCase{"CtrlLeftBracket", KEY_CTRL_LEFT_BRACKET},
                                         RemapKeyCase{"F9", KEY_F9}, RemapKeyCase{"Left", KEY_LEFT},
                                         RemapKeyCase{"AltX", KEY_ALT_X},
                                         RemapKeyCase{"CtrlPageUp", KEY_CTRL_PAGE_UP},
                                         RemapKeyCase{"ShiftTab", 0x0F00},
                                         RemapKeyCase{"Blank", 0x3920}),
                         case_name<RemapKeyCase>);

// One change to the screen settings, with the adapter's state and the screen writer's size
// expected after it. The two differ under a forced size: the adapter keeps its real columns and
// rows while the writer counts in the forced ones.
struct ScreenSizeCase {
    const char* name;
    // The flags the run starts with, which decide the mode before the item is chosen.
    int16_t flags;
    uint16_t item;
    KeyStep field_keys; // none for the two flags
    int16_t ConfigRecord::*field;
    // The value expected in the field afterwards, not the one it starts with.
    int16_t stored;
    int row;
    const char* shown;
    uint8_t bios_mode;
    int16_t video_rows;
    int16_t video_columns;
    int16_t width;
    int16_t height;
};

class ScreenSizes : public testing::TestWithParam<ScreenSizeCase> {};

// The forced sizes keep the mode found at start; the screen writer counts the forced size.
TEST_P(ScreenSizes, ApplyTheModeAgainAtOnce) {
    const ScreenSizeCase& c = GetParam();
    ConfigRecord record = defaults();
    record.flags = c.flags;
    std::vector<KeyStep> steps{{c.item}};
    // A flag acts on its own key and opens no field, so its run is one step shorter.
    if (!c.field_keys.empty())
        steps.push_back(c.field_keys);
    steps.push_back({KEY_ESC});
    ProgramRun run = run_menu_with(record, steps);
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(current_config.*c.field, c.stored);
    // The field must show a cursor to type at, though the menu hides it.
    if (!c.field_keys.empty()) {
        EXPECT_FALSE(cursor_hidden(run.snapshots.at(1)));
    }
    // The last snapshot is the menu waiting for the closing ESC. It has index 2 when a field was
    // used and 1 for a flag.
    const Snapshot& menu = run.snapshots.at(steps.size() - 1);
    EXPECT_EQ(trimmed_row(menu.video, c.row), c.shown);
    EXPECT_EQ(trimmed_row(menu.video, 1), TITLE);
    EXPECT_TRUE(cursor_hidden(menu));
    EXPECT_EQ(menu.video.bios_mode, c.bios_mode);
    EXPECT_EQ(menu.video.rows, c.video_rows);
    EXPECT_EQ(menu.video.columns, c.video_columns);
    EXPECT_EQ(menu.screen.width, c.width);
    EXPECT_EQ(menu.screen.height, c.height);
    // Row 0 has no text, so its colour shows that the screen was painted again after the mode was
    // set.
    EXPECT_TRUE(row_in_attribute(menu.video, 0, 0x70));
}

// Forcing a size overrides the flags: width 100 on a tall screen goes back to the 80 by 25 mode,
// with the writer at 100 by 25, and height 30 on a narrow screen goes back to 80 columns. An empty
// width means 0, which is off, so the flags still hold and the screen stays at 40 columns.
INSTANTIATE_TEST_SUITE_P(
    MainMenu, ScreenSizes,
    testing::Values(ScreenSizeCase{"WidthTypedOverTallScreen", TALL_SCREEN | WIDE_SCREEN, '3',
                                   typed_line("100"), &ConfigRecord::force_width, 100, 5,
                                   "  3: Force screen width: 100", MODE_TEXT80, 25, 80, 100, 25},
                    ScreenSizeCase{"HeightTypedOverNarrowScreen", 0, '4', typed_line("30"),
                                   &ConfigRecord::force_height, 30, 6,
                                   "  4: Force screen height: 30", MODE_TEXT80, 25, 80, 80, 30},
                    ScreenSizeCase{"EmptyWidthStaysOff",
                                   0,
                                   '3',
                                   {KEY_ENTER},
                                   &ConfigRecord::force_width,
                                   0,
                                   5,
                                   "  3: Force screen width: Off",
                                   MODE_TEXT40,
                                   25,
                                   40,
                                   40,
                                   25},
                    ScreenSizeCase{"WideFlipped",
                                   0,
                                   '1',
                                   {},
                                   &ConfigRecord::flags,
                                   WIDE_SCREEN,
                                   3,
                                   "  1: Use wide screen (80 chars)? Yes",
                                   MODE_TEXT80,
                                   25,
                                   80,
                                   80,
                                   25},
                    ScreenSizeCase{"TallFlipped",
                                   WIDE_SCREEN,
                                   '2',
                                   {},
                                   &ConfigRecord::flags,
                                   WIDE_SCREEN | TALL_SCREEN,
                                   4,
                                   "  2: Use tall screen (50 lines)? Yes",
                                   MODE_TEXT80,
                                   50,
                                   80,
                                   80,
                                   50}),
    case_name<ScreenSizeCase>);

TEST(MainMenu, EscInTheWidthFieldKeepsTheValueButSetsTheModeAgain) {
    ConfigRecord record = defaults();
    record.force_width = 100;
    ProgramRun run = run_menu_with(record, {{'3'}, {KEY_ESC}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(current_config.force_width, 100);
    // The field opens with the stored number already in it.
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 1), "  Force screen width (0 for off): 100");
    // The longer prompt row is gone: the screen was cleared before the menu came back.
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 1), TITLE);
    // The mode is set again even after ESC, and the forced width has to survive that.
    EXPECT_EQ(run.snapshots.at(2).screen.width, 100);
}

TEST(MainMenu, ScreenFlagsUnderAForcedWidthKeepTheModeFound) {
    ConfigRecord record = defaults();
    record.force_width = 60;
    ProgramRun run = run_menu_with(record, {{'1'}, {'2'}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    // The defaults start with wide set and tall clear: '1' clears the first and '2' sets the
    // second, so only the tall flag is left.
    EXPECT_EQ(current_config.flags, TALL_SCREEN);
    // By the flags alone these screens would be narrow and then tall, but with a width forced both
    // stay in the 80 by 25 mode. The menu rows must still show the new flag values.
    for (int i : {1, 2}) {
        EXPECT_EQ(run.snapshots.at(i).video.bios_mode, MODE_TEXT80);
        EXPECT_EQ(run.snapshots.at(i).video.rows, 25);
    }
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 3), "  1: Use wide screen (80 chars)? No");
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 4), "  2: Use tall screen (50 lines)? Yes");
}

TEST(MainMenu, TallScreenOnAnEgaHas43Rows) {
    ProgramRun run = run_menu_with(defaults(), {{'2'}, {KEY_ESC}}, VideoCard::ega);
    ASSERT_TRUE(run.completed);
    // An EGA has 350 scan lines, and with characters 8 lines high that is 43 whole rows, not 50.
    EXPECT_EQ(run.snapshots.at(1).video.rows, 43);
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 19), "  (there are 56 keymaps)");
}

// One edit of a number: the value it starts from, the keys typed in the field, and the value and
// prompt that must result.
struct CountCase {
    const char* name;
    uint16_t item;
    int16_t ConfigRecord::*field;
    // May be 0 or negative, which the menu itself never stores, to see how such a record is
    // corrected.
    int16_t stored_before;
    KeyStep field_keys;
    int16_t stored_after;
    const char* prompt_row;
};

class Counts : public testing::TestWithParam<CountCase> {};

// Only wrap_column and tab_size are bounded: below 1 becomes 1.
TEST_P(Counts, EditTheNumberAndKeepItAtLeastOne) {
    const CountCase& c = GetParam();
    ConfigRecord record = defaults();
    // Set straight in the record, so no lower bound is applied before the menu runs.
    record.*c.field = c.stored_before;
    ProgramRun run = run_menu_with(record, {{c.item}, c.field_keys, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(current_config.*c.field, c.stored_after);
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 1), c.prompt_row);
    EXPECT_FALSE(cursor_hidden(run.snapshots.at(1)));
    EXPECT_TRUE(cursor_hidden(run.snapshots.at(2)));
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 1), TITLE);
}

// An emptied field reads as 0 and is raised to 1. The bound holds after ESC as well: a stored 0 or
// -5 is shown as an empty field and becomes 1 though nothing was typed. Keys add to the text
// already there, so 8 typed after the 4 gives 48. A 0x prefix is read as hexadecimal, making 0x50
// equal 80.
INSTANTIATE_TEST_SUITE_P(MainMenu, Counts,
                         testing::Values(CountCase{"WrapEmptied",
                                                   '9',
                                                   &ConfigRecord::wrap_column,
                                                   75,
                                                   {KEY_BACKSPACE, KEY_BACKSPACE, KEY_ENTER},
                                                   1,
                                                   "  Word wrap at column: 75"},
                                         CountCase{"WrapEscOverZero",
                                                   '9',
                                                   &ConfigRecord::wrap_column,
                                                   0,
                                                   {KEY_ESC},
                                                   1,
                                                   "  Word wrap at column:"},
                                         CountCase{"WrapEscOverNegative",
                                                   '9',
                                                   &ConfigRecord::wrap_column,
                                                   -5,
                                                   {KEY_ESC},
                                                   1,
                                                   "  Word wrap at column:"},
                                         CountCase{
                                             "WrapHexadecimal", '9', &ConfigRecord::wrap_column, 0,
                                             typed_line("0x50"), 80, "  Word wrap at column:"},
                                         CountCase{"TabTyped", 'b', &ConfigRecord::tab_size, 4,
                                                   typed_line("8"), 48, "  Tab size: 4"},
                                         CountCase{"TabEmptied",
                                                   'b',
                                                   &ConfigRecord::tab_size,
                                                   4,
                                                   {KEY_BACKSPACE, KEY_ENTER},
                                                   1,
                                                   "  Tab size: 4"},
                                         CountCase{"TabEscOverZero",
                                                   0x3042 /* B */,
                                                   &ConfigRecord::tab_size,
                                                   0,
                                                   {KEY_ESC},
                                                   1,
                                                   "  Tab size:"}),
                         case_name<CountCase>);

ConfigRecord with_binary_exts(const std::string& text) {
    ConfigRecord record = defaults();
    // Clearing first removes the default list, so the bytes after a shorter text are zeros.
    std::memset(record.binary_exts, 0, sizeof record.binary_exts);
    // Copies no NUL and checks no length: the text must be at most 79 characters for the cleared
    // last byte to end it.
    std::memcpy(record.binary_exts, text.data(), text.size());
    return record;
}

TEST(MainMenu, ListEditShowsTheListAndStoresWhatEnterLeaves) {
    // The typing starts at the end of the list, so the comma is needed to separate BIN from COM.
    ProgramRun run = run_menu_with(defaults(), {{'5'}, typed_line(",BIN"), {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, 1), "  Binary mode files: EXE,COM");
    EXPECT_FALSE(cursor_hidden(run.snapshots.at(1)));
    EXPECT_STREQ(current_config.binary_exts, "EXE,COM,BIN");
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 7), "  5: Binary mode files: EXE,COM,BIN");
    EXPECT_TRUE(cursor_hidden(run.snapshots.at(2)));
}

TEST(MainMenu, ListErasedToNothingShowsAnEmptyRow) {
    // EXE,COM has seven characters, so seven backspaces leave the field just empty.
    KeyStep keys(7, KEY_BACKSPACE);
    keys.push_back(KEY_ENTER);
    ProgramRun run = run_menu_with(defaults(), {{'5'}, keys, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_STREQ(current_config.binary_exts, "");
    // The old list must be gone from the row too, not only from the record.
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 7), "  5: Binary mode files:");
}

TEST(MainMenu, EscLeavesTheListAsItWasWhateverWasTyped) {
    // These keys turn TXT,DOC into TXT,X before ESC, so the edit must work on a copy for the
    // record to stay unchanged.
    KeyStep keys{KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, 0x2D58 /* X */, KEY_ESC};
    ProgramRun run = run_menu_with(defaults(), {{'8'}, keys, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(config_difference(current_config, DEFAULT_CONFIG), "");
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 10), "  8: Word wrap on files: TXT,DOC");
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 1), TITLE);
}

TEST(MainMenu, ListOf79CharactersTakesNoMoreAndBlanksAlwaysBeep) {
    // The longest list that still leaves room for its NUL.
    std::string full(79, 'Q');
    ProgramRun run =
        run_menu_with(with_binary_exts(full), {{'5'},
                                               {0x2D58, 0x3920, KEY_ENTER},
                                               {'5'},
                                               {KEY_BACKSPACE, 0x3920, 0x2D58, KEY_ENTER},
                                               {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    // In the full field both the X and the blank are refused, with one beep each.
    EXPECT_EQ(run.snapshots.at(2).video.bell_count, 2u);
    // After the backspace there is room for one character. The blank beeps all the same, which
    // makes three, and the X is taken without a sound.
    EXPECT_EQ(run.end.video.bell_count, 3u);
    EXPECT_EQ(std::string(current_config.binary_exts), full.substr(0, 78) + "X");
}

// Fills the stack below the caller with a byte no list holds, so that memory the menu's working
// copy fails to set shows up in the record.
[[gnu::noinline]] void dirty_the_stack() {
    // Volatile keeps the writes, which could otherwise be dropped because nothing reads the array.
    volatile uint8_t junk[64 * 1024];
    for (auto& byte : junk)
        byte = 0xA5;
}

// The whole 80-byte copy goes back into the record: after the text's NUL there are only zeros,
// as in the defaults, whatever the stack held and whatever the edit typed and erased.
TEST(MainMenu, AnEditedListHoldsZerosAfterItsText) {
    // Takes the fold list from C,CPP,H,PAS to C,CPP,H,P and then to C,CPP,H,PX, one character
    // shorter than before, so an erased one could be left behind the new NUL.
    KeyStep erase_and_type{KEY_BACKSPACE, KEY_BACKSPACE, 0x2D58 /* X */, KEY_ENTER};
    dirty_the_stack();
    // The four lists are edited in four ways: made longer, made shorter, accepted as they stand,
    // and emptied. In the last one the backspaces and the Enter are separate steps, both taken by
    // the same open field.
    ProgramRun run = run_menu_with(defaults(), {{'5'},
                                                typed_line(",BIN"),
                                                {'6'},
                                                erase_and_type,
                                                {'7'},
                                                {KEY_ENTER},
                                                {'8'},
                                                KeyStep(7, KEY_BACKSPACE),
                                                {KEY_ENTER},
                                                {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    const char* lists[] = {current_config.binary_exts, current_config.fold_exts,
                           current_config.indent_exts, current_config.wrap_exts};
    const char* texts[] = {"EXE,COM,BIN", "C,CPP,H,PX", "C,CPP,H,ASM,PAS", ""};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_STREQ(lists[i], texts[i]);
        // Built from two pointers, so the zeros are kept in the string. It begins at the NUL
        // itself: EXE,COM,BIN has 11 characters, which leaves 80 - 11 = 69 bytes to check.
        const std::string after(lists[i] + std::strlen(texts[i]), lists[i] + EXTENSION_LIST_SIZE);
        EXPECT_EQ(after, std::string(after.size(), '\0'));
    }
}

// Only a damaged file leaves a list without its NUL: it is shown and edited as its first 79
// characters, and nothing beyond its 80 bytes is read or written.
TEST(MainMenu, ListWithoutNulStaysWithinItsBytes) {
    ConfigRecord record = defaults();
    // Fills all 80 bytes, so reading on to a NUL would run into the field that follows.
    std::memset(record.binary_exts, 'A', sizeof record.binary_exts);
    // The list is opened twice: ESC only shows it, and then Enter writes it back.
    ProgramRun run = run_menu_with(record, {{'5'}, {KEY_ESC}, {'5'}, {KEY_ENTER}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    // The menu row runs past the last column: its last cell holds the last character drawn.
    EXPECT_EQ(row_text(run.snapshots.at(0).video, 7).back(), 'A');
    // The long row does not wrap, so the next item is whole on its own row.
    EXPECT_EQ(trimmed_row(run.snapshots.at(0).video, 8), "  6: Auto fold files: C,CPP,H,PAS");
    // The prompt with its blank takes 21 columns and 79 characters follow. The writer's column
    // goes on counting past the edge of the 80-column screen.
    EXPECT_EQ(run.snapshots.at(1).screen.column, 21 + 79);
    // Enter stores the first 79 characters and a NUL, so the list is properly ended from then on.
    EXPECT_EQ(std::string(current_config.binary_exts), std::string(79, 'A'));
    // The NUL went into the list's own last byte and not into the list after it.
    EXPECT_STREQ(current_config.fold_exts, DEFAULT_CONFIG.fold_exts);
}

TEST(MainMenu, EscOverAListWithoutNulLeavesItsBytesAlone) {
    ConfigRecord record = defaults();
    std::memset(record.binary_exts, 'A', sizeof record.binary_exts);
    ProgramRun run = run_menu_with(record, {{'5'}, {KEY_ESC}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    // Comparing the texts would not do here, since the list has no end. The raw bytes also cover
    // the 80th, which Enter would have changed to a NUL.
    EXPECT_EQ(std::memcmp(&current_config, &record, sizeof record), 0); // bytes and all
}

TEST(MainMenu, NarrowScreenDrawsLongRowsIntoTheLastColumn) {
    ConfigRecord record = defaults();
    record.flags = 0;
    ProgramRun run = run_menu_with(record, {{KEY_ESC}});
    ASSERT_TRUE(run.completed);
    const VideoAdapter& video = run.snapshots.at(0).video;
    // Without the wide flag the screen has 40 columns; the checks below rest on this, so the test
    // stops here if it is not so.
    ASSERT_EQ(video.columns, 40);
    std::string line = "  7: Auto indent on files: C,CPP,H,ASM,PAS";
    // The row is 42 characters long. The first 39 stand in their own cells, and the last three, P,
    // A and S, are written one over the other in column 39, so the S remains.
    EXPECT_EQ(row_text(video, 9), line.substr(0, 39) + "S");
    // Characters past the edge did not spill onto the next row.
    EXPECT_EQ(trimmed_row(video, 10), "  8: Word wrap on files: TXT,DOC");
    EXPECT_EQ(trimmed_row(video, 21), "  ESC to quit");
}

} // namespace
