// The colour dialog, opened from the main menu with item e: its three screens in their sample
// colours, what each answer stores, and the rejections.
#include <gtest/gtest.h>

#include "support/case_names.h"
#include "support/program_run.h"

namespace {

// Bit 5 of the cursor start line, which on PC video hardware turns the cursor off. cursor_hidden
// tests this bit alone, so the scan line in the lower bits doesn't matter.
constexpr uint8_t CURSOR_OFF_BIT = 0x20;
const char* const TITLE = "  KOB 1.0 - configuration utility";

const char* const COLOR_NAMES[16] = {
    "Black",     "Blue",          "Green",     "Cyan",       "Red",         "Magenta",
    "Brown",     "Light Grey",    "Dark Grey", "Light Blue", "Light Green", "Light Cyan",
    "Light Red", "Light Magenta", "Yellow",    "White",
};
// A key's place here is the colour number, not the digit's own value: '1' picks 0 (Black), '9'
// picks 8 (Dark Grey), 'a' picks 9 and 'g' picks 15.
const char COLOR_KEYS[] = "123456789abcdefg";

// "  " in the normal colour, then the 19-character label in the sample colour.
void expect_palette_line(const VideoAdapter& video, int row, int index, uint8_t sample,
                         uint8_t normal) {
    std::string label = std::string(" ") + COLOR_KEYS[index] + " = " + COLOR_NAMES[index];
    // Pads only, never cuts: the longest label, " e = Light Magenta", has 18 characters.
    label.resize(19, ' ');
    EXPECT_EQ(row_text(video, row).substr(0, 21), "  " + label) << "row " << row;
    for (int column = 0; column < 30; ++column) {
        // Columns 2 to 20 hold the label, its padding included. The columns on both sides must
        // stay normal, so a sample that runs over its 19 cells is caught.
        uint8_t expected = column >= 2 && column < 21 ? sample : normal;
        EXPECT_EQ(attribute_at(video, row, column), expected)
            << "row " << row << ", column " << column;
    }
}

bool cursor_hidden(const Snapshot& s) {
    return (s.video.cursor_start & CURSOR_OFF_BIT) != 0;
}

TEST(ColorDialog, FirstScreenDrawsEachItemInItsPresentColourBlinkBitIncluded) {
    ConfigRecord record = DEFAULT_CONFIG;
    record.color_selected = 0x1E;
    record.color_message = 0x9E; // blink bit, as only a file can leave it
    // The answers are item 3, background '2' (blue, 1) and foreground '9' (dark grey, 8), so
    // color_message goes from 0x9E to 0x18. The ESC after them is read by the menu, not by the
    // dialog.
    ProgramRun run = run_menu_with(record, {{'e'}, {'3'}, {'2'}, {'9'}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    const Snapshot& first = run.snapshots.at(1);
    const std::pair<int, const char*> items[] = {{3, "  1: Normal text color"},
                                                 {5, "  2: Selected text color"},
                                                 {7, "  3: Message text color"},
                                                 {9, "  4: Folded text color"}};
    // One attribute for each item: 0x1E and 0x9E are the two set above, 0x70 and 0x40 come from
    // the defaults.
    const uint8_t attributes[] = {0x70, 0x1E, 0x9E, 0x40};
    EXPECT_EQ(trimmed_row(first.video, 1), "  Select the color to alter:");
    for (int row : {0, 2, 4, 6, 8, 10, 11, 24})
        EXPECT_EQ(trimmed_row(first.video, row), "") << "row " << row;
    for (int i = 0; i < 4; ++i) {
        auto [row, text] = items[i];
        EXPECT_EQ(trimmed_row(first.video, row), text);
        // The length counts the two leading spaces, so it is also the column just past the text.
        // Unlike the palette lines, an item's colour stops with its last letter.
        int end = static_cast<int>(std::string(text).size());
        for (int column = 0; column < 40; ++column)
            EXPECT_EQ(attribute_at(first.video, row, column),
                      column >= 2 && column < end ? attributes[i] : 0x70)
                << "row " << row << ", column " << column;
    }
    EXPECT_EQ(first.screen.row, 10);
    // The first screen accounts for snapshots 1 and 2, and the second screen is snapshot 3.
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(cursor_hidden(run.snapshots.at(i))) << "screen " << i;
    // A choice stores the whole word: the blink bit is gone.
    EXPECT_EQ(current_config.color_message, 0x18);
    EXPECT_EQ(run.end.video.bell_count, 0u);
}

TEST(ColorDialog, BackgroundAndForegroundListsShowTheirSampleColours) {
    // Item 4 with background '5' gives red, 0x40, on which the third screen builds its samples.
    // ESC then rejects that screen.
    ProgramRun run = run_defaults_with({{'e'}, {'4'}, {'5'}, {KEY_ESC}});
    ASSERT_TRUE(run.completed);
    const VideoAdapter& second = run.snapshots.at(3).video;
    EXPECT_EQ(trimmed_row(second, 1), "  Choose folded text background color:");
    // The sample text is light grey on black and on blue, and black from green onwards. With one
    // text colour for all eight, either the black or the light grey line would be unreadable.
    const uint8_t samples[8] = {0x07, 0x17, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
    for (int i = 0; i < 8; ++i)
        expect_palette_line(second, 3 + i, i, samples[i], 0x70);
    // The eight lines fill rows 3 to 10, so an empty row 11 shows that no ninth background is
    // offered.
    EXPECT_EQ(trimmed_row(second, 11), "");

    const VideoAdapter& third = run.snapshots.at(4).video;
    // "fold", not "folded", on the third screen.
    EXPECT_EQ(trimmed_row(third, 1), "  Choose fold text color:");
    for (int i = 0; i < 16; ++i)
        expect_palette_line(third, 3 + i, i, static_cast<uint8_t>(0x40 + i), 0x70);
    EXPECT_EQ(trimmed_row(third, 19), "");
    // The background was already chosen when ESC came; nothing may be stored until the third
    // screen is answered.
    EXPECT_EQ(current_config.color_folded, DEFAULT_CONFIG.color_folded);
    EXPECT_EQ(run.end.video.bell_count, 1u);
}

struct ChoiceCase {
    const char* name;
    KeyStep keys; // one step each, after e
    // Null in the rejection cases, so it may be applied to a record only when stored isn't
    // negative.
    int16_t ConfigRecord::*field;
    // Zero can't mark a rejection, because black on black is stored as 0x00.
    int16_t stored; // -1: a rejection, nothing stored
};

class Choices : public testing::TestWithParam<ChoiceCase> {};

TEST_P(Choices, StoreTheAttributeOrBeepOnce) {
    const ChoiceCase& c = GetParam();
    std::vector<KeyStep> steps{{'e'}};
    // Each key gets a step of its own, so it arrives when the program waits for it and the first
    // screen's flush can't drop it.
    for (uint16_t key : c.keys)
        steps.push_back({key});
    ProgramRun run = run_defaults_with(steps);
    ASSERT_TRUE(run.completed);

    ConfigRecord expected = DEFAULT_CONFIG;
    bool rejected = c.stored < 0;
    if (!rejected)
        expected.*c.field = c.stored;
    // The whole record is compared, so a choice that also changes another field fails.
    EXPECT_EQ(config_difference(current_config, expected), "");
    EXPECT_EQ(run.end.video.bell_count, rejected ? 1u : 0u);

    // Back in the menu, drawn on a screen cleared in the normal colour of the moment.
    const Snapshot& menu = run.snapshots.at(steps.size() + 1);
    // The extra one in the index is for the first screen, which takes two snapshots while each
    // later wait takes one.
    EXPECT_EQ(trimmed_row(menu.video, 1), TITLE);
    for (int row = 0; row < 25; ++row)
        EXPECT_TRUE(row_in_attribute(menu.video, row, static_cast<uint8_t>(expected.color_normal)))
            << "row " << row;
    EXPECT_EQ(menu.screen.attribute, expected.color_normal);
}

// For "18g", item 1 takes background '8' (7) and foreground 'g' (15), so 7 * 16 + 15 = 0x7F.
// Upper-case 'E' counts as 'e', 13. '9' is refused on the second screen, which has eight colours,
// though the third accepts it. 0x0231 is the '1' key with its scan code in the high byte.
INSTANTIATE_TEST_SUITE_P(
    ColorDialog, Choices,
    testing::Values(
        ChoiceCase{"NormalWhiteOnLightGrey", typed("18g"), &ConfigRecord::color_normal, 0x7F},
        ChoiceCase{"FoldedUpperCaseLetter", typed("45E"), &ConfigRecord::color_folded, 0x4D},
        ChoiceCase{"MessageDarkGreyOnBlue", typed("329"), &ConfigRecord::color_message, 0x18},
        ChoiceCase{"SelectedBlackOnBlack", typed("211"), &ConfigRecord::color_selected, 0x00},
        ChoiceCase{"FirstScreenFive", typed("5"), nullptr, -1},
        ChoiceCase{"FirstScreenZero", typed("0"), nullptr, -1},
        ChoiceCase{"FirstScreenEsc", {KEY_ESC}, nullptr, -1},
        ChoiceCase{"SecondScreenNine", typed("19"), nullptr, -1},
        ChoiceCase{"SecondScreenEnter", {0x0231, KEY_ENTER}, nullptr, -1},
        ChoiceCase{"ThirdScreenZero", typed("110"), nullptr, -1},
        ChoiceCase{"ThirdScreenH", typed("11h"), nullptr, -1},
        ChoiceCase{"ThirdScreenEsc", {0x0231, 0x0231, KEY_ESC}, nullptr, -1}),
    case_name<ChoiceCase>);

// Only the first screen flushes: keys typed with or after the first answer answer the later
// screens, in order.
TEST(ColorDialog, KeysTypedAheadAnswerTheSecondAndThirdScreens) {
    // Both ways of typing must give background '3' (2) and foreground 'b' (10), which is 0x2A.
    for (const std::vector<KeyStep>& steps : {std::vector<KeyStep>{{'e'}, typed("13b")},
                                              std::vector<KeyStep>{{'e'}, {'1'}, typed("3b")}}) {
        ProgramRun run = run_defaults_with(steps);
        ASSERT_TRUE(run.completed);
        EXPECT_EQ(current_config.color_normal, 0x2A);
        EXPECT_EQ(trimmed_row(run.snapshots.at(steps.size() + 1).video, 1), TITLE);
        EXPECT_EQ(run.end.video.bell_count, 0u);
    }
}

// Keys typed before the first screen is complete are dropped.
TEST(ColorDialog, KeysTypedBeforeTheFirstScreenAreDropped) {
    // The '1' sent along with 'e' must be lost, so that '2' chooses the item and the last two keys
    // choose black on black. Had it survived, the answers would be 1, 2, 1 and color_normal would
    // become 0x10.
    ProgramRun run = run_defaults_with({{'e', '1'}, {'2'}, {'1'}, {'1'}});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(trimmed_row(run.snapshots.at(2).video, 1), "  Select the color to alter:");
    EXPECT_EQ(current_config.color_selected, 0x00);
    EXPECT_EQ(current_config.color_normal, DEFAULT_CONFIG.color_normal);
}

} // namespace
