// The emulated video adapter and its console services.
#include <gtest/gtest.h>

#include <vector>

#include "platform/video.h"
#include "support/script_host.h"

namespace {

// Gives the tests one short, read-only way to the adapter. It hands back a reference, so a test
// that needs an earlier value has to copy it before the next console call.
const VideoAdapter& pc() {
    return video_adapter();
}

TEST(VideoAdapter, PowersOnAsADosPromptLeavesTheScreen) {
    video_power_on();
    EXPECT_EQ(console_query().mode, MODE_TEXT80);
    EXPECT_EQ(pc().rows, 25);
    EXPECT_EQ(pc().columns, 80);
    // Rows are zero-based here, so 0 and 24 are the first and last of the 25 rows.
    EXPECT_TRUE(row_in_attribute(pc(), 0, 0x07));
    EXPECT_TRUE(row_in_attribute(pc(), 24, 0x07));
    EXPECT_EQ(trimmed_row(pc(), 12), "");
    EXPECT_EQ(pc().cursor_row, 0);
    EXPECT_EQ(pc().cursor_column, 0);
    EXPECT_EQ(pc().console_attribute, 0x07);
}

TEST(VideoAdapter, MovesOffTheScreenAreIgnored) {
    video_power_on();
    // console_goto takes column then row, both counted from 1, while the adapter stores them from
    // 0: (10, 5) becomes column 9, row 4.
    console_goto(10, 5);
    // Each of the first four pairs breaks just one bound of the 80 x 25 screen, and the last
    // breaks both. A rejected move must leave both coordinates alone, not clamp them or apply the
    // valid half.
    for (auto [x, y] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}}) {
        console_goto(static_cast<int16_t>(x), static_cast<int16_t>(y));
        EXPECT_EQ(pc().cursor_column, 9) << x << "," << y;
        EXPECT_EQ(pc().cursor_row, 4) << x << "," << y;
    }
    // The far corner is still a legal position, so the upper limits are inclusive.
    console_goto(80, 25);
    EXPECT_EQ(pc().cursor_column, 79);
    EXPECT_EQ(pc().cursor_row, 24);
}

TEST(VideoAdapter, WriteCellDrawsControlCodesAsGlyphsWithoutMovingTheCursor) {
    video_power_on();
    console_goto(3, 2);
    video_write_cell(0x1B, 0x4F);
    // Cells are indexed row first, so console_goto(3, 2) is cells[1][2].
    EXPECT_EQ(pc().cells[1][2].glyph, 0x1B);
    EXPECT_EQ(pc().cells[1][2].attribute, 0x4F);
    EXPECT_EQ(pc().cursor_column, 2);
    EXPECT_EQ(pc().cursor_row, 1);
}

// A host looks only at the rows whose change count moved: every way of changing a cell counts,
// and writing a cell as it was does not.
TEST(VideoAdapter, EachRowCountsItsChanges) {
    video_power_on();
    auto counts = [] {
        // Copies the counters of all MAX_TEXT_ROWS rows, so a stray change below the visible 25
        // shows up too.
        return std::vector<uint32_t>(pc().row_changes, pc().row_changes + MAX_TEXT_ROWS);
    };
    std::vector<uint32_t> before = counts();
    console_goto(1, 3);
    video_write_cell(' ', 0x07); // as it was
    console_clear();             // already blank
    EXPECT_EQ(counts(), before);

    console_goto(5, 3);
    video_write_cell('x', 0x07);
    std::vector<uint32_t> after = counts();
    EXPECT_GT(after[2], before[2]);
    // Cancels the one expected difference, so that comparing the whole vectors proves no other row
    // was counted.
    after[2] = before[2];
    EXPECT_EQ(after, before);

    before = counts();
    console_clear(); // only the row that held something
    after = counts();
    EXPECT_GT(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);

    before = counts();
    console_goto(1, 25);
    // The screen is blank at this point, so a scroll has to count each row even where the cells
    // end up the same.
    console_control('\n'); // a scroll moves every row
    for (int row = 0; row < 25; ++row)
        EXPECT_GT(pc().row_changes[row], before[row]) << row;

    before = counts();
    console_set_mode(MODE_TEXT40); // and so does a mode switch, and a power-on
    for (int row = 0; row < MAX_TEXT_ROWS; ++row)
        EXPECT_GT(pc().row_changes[row], before[row]) << row;
    before = counts();
    video_power_on();
    for (int row = 0; row < MAX_TEXT_ROWS; ++row)
        EXPECT_GT(pc().row_changes[row], before[row]) << row;
}

TEST(VideoAdapter, LineFeedOnTheLastRowScrollsInTheConsoleAttribute) {
    video_power_on();
    console_goto(1, 25);
    video_write_cell('A', 0x07);
    // Set after the 'A' is written: the line that scrolls up to row 23 must keep 0x07, and only
    // the fresh bottom row takes 0x1E.
    console_set_attribute(0x1E);
    console_control('\n');
    EXPECT_EQ(pc().cursor_row, 24);
    EXPECT_EQ(pc().cells[23][0].glyph, 'A');
    EXPECT_EQ(pc().cells[24][0].glyph, ' ');
    EXPECT_TRUE(row_in_attribute(pc(), 24, 0x1E));
    EXPECT_TRUE(row_in_attribute(pc(), 23, 0x07));
}

TEST(VideoAdapter, CarriageReturnBackspaceAndBell) {
    video_power_on();
    console_goto(5, 3);
    console_control('\b');
    EXPECT_EQ(pc().cursor_column, 3);
    console_control('\r');
    EXPECT_EQ(pc().cursor_column, 0);
    // At column 0 a backspace stays put; the row check at the end confirms it did not wrap to the
    // line above.
    console_control('\b');
    EXPECT_EQ(pc().cursor_column, 0);
    // Compared with a saved count, because nothing here says the counter starts at zero.
    uint32_t bells = pc().bell_count;
    console_control('\a');
    EXPECT_EQ(pc().bell_count, bells + 1);
    EXPECT_EQ(pc().cursor_column, 0);
    EXPECT_EQ(pc().cursor_row, 2);
}

TEST(VideoAdapter, SettingTheCurrentModeAgainLeavesScreenAndCursorUntouched) {
    video_power_on();
    console_goto(7, 4);
    video_write_cell('Z', 0x30);
    console_set_attribute(0x5A);
    // Saved after power-on, so the check shows that asking for the current mode is not counted as
    // a switch.
    uint32_t modes = pc().mode_count;
    console_set_mode(MODE_TEXT80);
    EXPECT_EQ(pc().cells[3][6].glyph, 'Z');
    EXPECT_EQ(pc().cursor_column, 6);
    EXPECT_EQ(pc().cursor_row, 3);
    EXPECT_EQ(pc().mode_count, modes);
}

TEST(VideoAdapter, ModeSwitchBlanksTheScreenAndBringsBackTheStartAttribute) {
    video_power_on();
    video_write_cell('Z', 0x30);
    console_set_attribute(0x5A);
    console_set_mode(MODE_TEXT40);
    EXPECT_EQ(console_query().mode, MODE_TEXT40);
    EXPECT_EQ(pc().columns, 40);
    EXPECT_EQ(trimmed_row(pc(), 0), "");
    EXPECT_EQ(pc().console_attribute, 0x07);
    // A clear after the switch must also come out in 0x07, not in the 0x5A set before it.
    console_clear();
    EXPECT_TRUE(row_in_attribute(pc(), 0, 0x07));
}

// A card to power on with, and the mode and row count expected once the tall mode is requested.
struct TallCase {
    VideoCard card;
    int16_t mode;
    int16_t rows;
};

TEST(VideoAdapter, TheEightByEightFontGivesRowsByCardAndReadsAsMode64) {
    // Rows follow from scan lines divided by the 8-line font: 400 / 8 = 50 on VGA, 350 / 8 = 43
    // whole rows on EGA. CGA stays in the ordinary 25-row mode, and the query must report that
    // mode rather than the one requested.
    for (TallCase c : {TallCase{VideoCard::vga, MODE_TEXT80_TALL, 50},
                       TallCase{VideoCard::ega, MODE_TEXT80_TALL, 43},
                       TallCase{VideoCard::cga, MODE_TEXT80, 25}}) {
        video_power_on(c.card);
        console_set_mode(MODE_TEXT80_TALL);
        ConsoleInfo info = console_query();
        EXPECT_EQ(info.mode, c.mode) << static_cast<int>(c.card);
        EXPECT_EQ(info.rows, c.rows) << static_cast<int>(c.card);
        EXPECT_EQ(info.columns, 80);
        EXPECT_EQ(pc().rows, c.rows);
        // And back to 80 x 25.
        console_set_mode(MODE_TEXT80);
        EXPECT_EQ(console_query().rows, 25);
    }
}

} // namespace
