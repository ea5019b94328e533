// The one-line field editor and the number field built on it.
#include <cstring>
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/bios_keyboard.h"
#include "support/script_host.h"

namespace {

const VideoAdapter& pc() {
    return video_adapter();
}

// What one edit leaves behind. The beeps are counted for this edit alone, and the column is where
// the screen's cursor stood when the editor returned.
struct FieldRun {
    int16_t ending;
    std::string text;
    std::string row;
    uint32_t beeps;
    int16_t column;
};

// Edits `initial` at row 1, column 4 with the keys given (one step), as a dialog would.
FieldRun edit(const char* initial, int16_t limit, CharFilter filter, KeyStep keys) {
    // The keys are cut into steps of at most KEYBOARD_BUFFER_CAPACITY words, since the buffer
    // refuses any word beyond that.
    std::vector<KeyStep> steps;
    for (size_t i = 0; i < keys.size(); i += KEYBOARD_BUFFER_CAPACITY)
        steps.emplace_back(keys.begin() + i,
                           keys.begin() + std::min(keys.size(), i + KEYBOARD_BUFFER_CAPACITY));
    script_start(steps);
    // The limit counts characters without the ending zero: a limit of 79 needs 80 bytes here.
    char buffer[EXTENSION_LIST_SIZE] = {};
    std::strcpy(buffer, initial);
    move_to(1, 4);
    uint32_t bells = pc().bell_count;
    int16_t ending = edit_field(buffer, limit, filter);
    EXPECT_TRUE(script_finished());
    return FieldRun{ending, buffer, trimmed_row(pc(), 1), pc().bell_count - bells,
                    screen_state.column};
}

KeyStep plus(KeyStep a, const KeyStep& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(EditField, EndingKeysReturnTheirCodeWithTheTextAsTyped) {
    struct Case {
        uint16_t key;
        int16_t ending;
    };
    for (Case c : {Case{KEY_ESC, 27}, Case{KEY_CTRL_G, 27}, Case{KEY_CTRL_C, 27},
                   Case{KEY_CTRL_LEFT_BRACKET, 27}, Case{KEY_ENTER, 13}, Case{KEY_CTRL_M, 13},
                   Case{KEY_CTRL_ENTER, 10}, Case{KEY_CTRL_J, 10}}) {
        FieldRun run = edit("EXE", 79, text_filter, plus(typed(",BAT"), {c.key}));
        // Esc and its equivalents leave the typed text in the buffer just as Enter does, so a
        // caller that wants the old value back must look at the ending code, as edit_number does.
        EXPECT_EQ(run.ending, c.ending) << std::hex << c.key;
        EXPECT_EQ(run.text, "EXE,BAT");
        EXPECT_EQ(run.row, "    EXE,BAT");
    }
}

TEST(EditField, BackspaceErasesFromTheEndAndBeepsWhenEmpty) {
    // Two erasures empty the text, the third has nothing to erase and beeps, and 0x1E43 types C by
    // its low byte 0x43.
    FieldRun run =
        edit("AB", 79, text_filter, {KEY_BACKSPACE, KEY_CTRL_H, KEY_BACKSPACE, 0x1E43, KEY_ENTER});
    EXPECT_EQ(run.text, "C");
    EXPECT_EQ(run.row, "    C");
    EXPECT_EQ(run.beeps, 1u);
    EXPECT_EQ(run.column, 5);
    // Column 5 held the B of the initial text, so erasing must blank the cell and not just step
    // back.
    EXPECT_EQ(pc().cells[1][5].glyph, ' ');
}

TEST(EditField, ErasingLeavesTheHardwareCursorOnTheErasedCell) {
    // With a single scripted key the editor asks for a second and ScriptExhausted is thrown, which
    // lets the state be examined in the middle of an edit.
    script_start({{KEY_BACKSPACE}});
    char text[8] = "XY";
    move_to(2, 10);
    EXPECT_THROW(edit_field(text, 5, text_filter), ScriptExhausted);
    // Two characters from column 10 put the cursor at 12, and one erasure takes it back to 11.
    EXPECT_EQ(screen_state.column, 11);
    EXPECT_EQ(pc().cursor_column, 11);
    EXPECT_EQ(std::string(text), "X");
}

TEST(EditField, RefusedCharactersBeepInTheTextFilter) {
    // Blank, arrows, function keys, Tab, a control character: all refused.
    FieldRun run =
        edit("", 79, text_filter, {0x3920, KEY_LEFT, 0x4300, KEY_TAB, 0x1E01, KEY_ENTER});
    EXPECT_EQ(run.text, "");
    EXPECT_EQ(run.beeps, 5u);
}

TEST(EditField, TheNumberFilterTakesHexDigitsAndX) {
    // The letters g and Z, the minus and the blank are refused with a beep each. The others keep
    // the case they were typed in.
    FieldRun run = edit("", 10, number_filter, plus(typed("0xAfg-Z 9"), {KEY_ENTER}));
    EXPECT_EQ(run.text, "0xAf9");
    EXPECT_EQ(run.beeps, 4u);
}

TEST(EditField, AFullTextBeepsForEveryFurtherCharacterButStillErases) {
    std::string full(79, 'W');
    FieldRun run = edit(full.c_str(), 79, text_filter,
                        plus(typed("ab "), {KEY_LEFT, KEY_BACKSPACE, 0x1E41, 0x1E42, KEY_ENTER}));
    EXPECT_EQ(run.text, std::string(78, 'W') + "A");
    EXPECT_EQ(run.beeps, 5u); // a, b, blank, the arrow, then B once full again
}

TEST(EditNumber, ShowsPositiveValuesAndParsesTheText) {
    struct Case {
        int16_t value;
        KeyStep keys;
        int16_t result;
        const char* row;
    };
    // A value of zero or less starts as an empty text. Enter and Ctrl+Enter parse what is there,
    // so an untouched -7 becomes 0, while Esc gives back the value passed in. Parsing wraps to 16
    // bits, 40000 - 65536 = -25536, and stops at the first character that is no digit, so 1f gives
    // 1.
    const Case cases[] = {
        {80, {KEY_ENTER}, 80, "    80"},
        {0, {KEY_ENTER}, 0, ""},
        {-7, {KEY_ENTER}, 0, ""},
        {-7, {KEY_ESC}, -7, ""},
        {80, plus(typed("5"), {KEY_ESC}), 80, "    805"},
        {80, {KEY_BACKSPACE, KEY_BACKSPACE, KEY_ENTER}, 0, ""},
        {0, plus(typed("0x7FFF"), {KEY_ENTER}), 32767, "    0x7FFF"},
        {0, plus(typed("40000"), {KEY_ENTER}), -25536, "    40000"},
        {0, plus(typed("1f"), {KEY_CTRL_ENTER}), 1, "    1f"},
    };
    for (const Case& c : cases) {
        std::vector<KeyStep> steps{c.keys};
        script_start(steps);
        move_to(1, 4);
        EXPECT_EQ(edit_number(c.value), c.result) << c.row;
        // After Esc the row still shows the abandoned text: 805 stays on screen although 80 is
        // returned.
        EXPECT_EQ(trimmed_row(pc(), 1), c.row);
    }
}

TEST(EditNumber, HoldsAtMostTenCharacters) {
    script_start({plus(typed("12345678901"), {KEY_ENTER})});
    move_to(1, 0);
    uint32_t bells = pc().bell_count;
    // The eleventh digit is refused with the one beep. Ten digits wrap to 722 in 16 bits, whereas
    // eleven would give 7221, so the result also shows where the text ended.
    EXPECT_EQ(edit_number(0), parse_number("1234567890"));
    EXPECT_EQ(pc().bell_count - bells, 1u);
    EXPECT_EQ(trimmed_row(pc(), 1), "1234567890");
}

} // namespace
