// The screen writer: tracked cursor, attributes, numbers, and the choice of the video mode.
#include <climits>
#include <cstring>
#include <gtest/gtest.h>

#include "console/screen.h"
#include "support/script_host.h"

namespace {

// Drives the screen writer against a scripted host and checks two views of the result:
// screen_state, the position and size the writer tracks, and the adapter, with its cells and
// hardware cursor. The two agree while the position is on the screen and part once it leaves,
// which many cases here provoke on purpose. Both are global, so a test starts with script_start,
// from the fixture or by itself, and the mode and cursor shape tests then call set_screen_mode
// before they look at anything. pc() gives a reference to the live adapter, so a state to compare
// with later has to be copied.
const VideoAdapter& pc() {
    return video_adapter();
}

class ScreenWriter : public ::testing::Test {
  protected:
    // No set_screen_mode here: these tests run in the 80 by 25 mode the host starts in, so row 24
    // and column 79 are the last ones.
    void SetUp() override { script_start({}); }
};

TEST_F(ScreenWriter, PutCharDrawsInTheAttributeAndTheHardwareCursorFollows) {
    set_attribute(0x1F);
    move_to(3, 10);
    put_char('K');
    EXPECT_EQ(pc().cells[3][10].glyph, 'K');
    EXPECT_EQ(pc().cells[3][10].attribute, 0x1F);
    EXPECT_EQ(screen_state.column, 11);
    EXPECT_EQ(pc().cursor_column, 11);
    EXPECT_EQ(pc().cursor_row, 3);
}

TEST_F(ScreenWriter, PutCharDoesNotWrapAtTheRightEdge) {
    move_to(2, 79);
    put_char('a');
    put_char('b');
    // The tracked column counts on past the edge, 79 to 80 to 81, while drawing is held at column
    // 79, so 'b' replaces 'a' and the next row stays blank.
    EXPECT_EQ(screen_state.column, 81);
    EXPECT_EQ(screen_state.row, 2);
    EXPECT_EQ(pc().cells[2][79].glyph, 'b');
    EXPECT_EQ(pc().cells[3][0].glyph, ' ');
    EXPECT_EQ(pc().cursor_column, 79);
    EXPECT_EQ(pc().cursor_row, 2);
}

TEST_F(ScreenWriter, PutTextOfAnEmptyStringWritesNothing) {
    move_to(1, 5);
    put_text("");
    EXPECT_EQ(screen_state.column, 5);
    EXPECT_EQ(trimmed_row(pc(), 1), "");
}

// put_text writes a run in one call: the adapter (cells, cursor, the rows' change counts) and the
// tracked cursor end exactly as after a put_char for each character, wherever the run starts.
TEST_F(ScreenWriter, PutTextLeavesEverythingAsPutCharForEachCharacter) {
    // For the run at column 76, "ove" fills columns 76 to 78, the other eight characters land one
    // after another in column 79, and the final 'g' is what stays there.
    const struct {
        int16_t row;
        int16_t column;
        const char* text;
    } cases[] = {
        {3, 10, "Tall screen? Yes"}, // inside the row
        {5, 76, "overflowing"},      // past the right edge: the rest lands in the last column
        {7, 79, "ab"},               // from the last column
        {24, 70, "last row"},
        {2, 90, "beyond"}, // the tracked cursor already off the screen
        {30, 5, "off"},    // a row off the screen: the hardware cursor stays
        {-1, 3, "above"},
        {4, -3, "left"},
    };
    for (const auto& c : cases) {
        script_start({});
        set_attribute(0x1E);
        // Parks the hardware cursor at a known cell first: the second move leaves it alone when
        // the target is off the screen, and both passes must then start from the same place.
        move_to(1, 1);
        move_to(c.row, c.column);
        // Copied after the moves, so that the difference in row_changes counts the writing alone.
        const VideoAdapter before_chars = pc();
        for (const char* t = c.text; *t != '\0'; ++t)
            put_char(static_cast<uint8_t>(*t));
        const VideoAdapter by_char = pc();
        const ScreenState state_by_char = screen_state;

        script_start({});
        set_attribute(0x1E);
        move_to(1, 1);
        move_to(c.row, c.column);
        const VideoAdapter before_text = pc();
        put_text(c.text);
        EXPECT_EQ(std::memcmp(pc().cells, by_char.cells, sizeof by_char.cells), 0) << c.text;
        for (int r = 0; r < MAX_TEXT_ROWS; ++r) // the counts go on from one run to the next
            EXPECT_EQ(pc().row_changes[r] - before_text.row_changes[r],
                      by_char.row_changes[r] - before_chars.row_changes[r])
                << c.text << ", row " << r;
        EXPECT_EQ(screen_state.column, state_by_char.column) << c.text;
        EXPECT_EQ(pc().cursor_row, by_char.cursor_row) << c.text;
        EXPECT_EQ(pc().cursor_column, by_char.cursor_column) << c.text;
    }
}

TEST_F(ScreenWriter, NewLineOnTheLastRowScrollsAndTheRowStays) {
    move_to(24, 0);
    put_text("bottom");
    // The scroll lifts "bottom" from row 24 to row 23, and the tracked row stays at 24 because the
    // line below it is now the blank one.
    new_line();
    EXPECT_EQ(screen_state.row, 24);
    EXPECT_EQ(screen_state.column, 0);
    EXPECT_EQ(trimmed_row(pc(), 23), "bottom");
    EXPECT_EQ(trimmed_row(pc(), 24), "");
}

TEST_F(ScreenWriter, NumbersAreSignedDecimalWithoutPadding) {
    struct Case {
        int32_t value;
        bool is_long;
        const char* text;
    };
    // The lowest value of each width is here because it has no positive counterpart in that width,
    // so digits made by plain negation would go wrong.
    for (Case c : {Case{-32768, false, "-32768"}, Case{32767, false, "32767"}, Case{0, false, "0"},
                   Case{-1, true, "-1"}, Case{INT32_MIN, true, "-2147483648"},
                   Case{INT32_MAX, true, "2147483647"}, Case{17152, true, "17152"}}) {
        // Brings the position back to row 0, column 0, so the column afterwards equals the length
        // of the text: 11 for -2147483648.
        clear_screen();
        if (c.is_long)
            put_long(c.value);
        else
            put_number(static_cast<int16_t>(c.value));
        EXPECT_EQ(trimmed_row(pc(), 0), c.text);
        EXPECT_EQ(screen_state.column, static_cast<int16_t>(std::strlen(c.text)));
    }
}

TEST_F(ScreenWriter, PutYesNoEndsTheLineAndPadsNo) {
    // Any nonzero value counts as yes; 0x4000 has a zero low byte, so a test of that byte alone
    // would print No.
    for (auto [value, text] :
         {std::pair<int16_t, const char*>{0, "No "}, {-1, "Yes"}, {1, "Yes"}, {0x4000, "Yes"}}) {
        clear_screen();
        put_yes_no(value);
        // Read untrimmed, since the blank after "No" is part of what is checked.
        EXPECT_EQ(row_text(pc(), 0).substr(0, 3), text);
        EXPECT_EQ(screen_state.row, 1);
        EXPECT_EQ(screen_state.column, 0);
    }
}

TEST_F(ScreenWriter, SetAttributeAlsoSetsTheConsoleAttributeForClearing) {
    set_attribute(0x2E);
    clear_screen();
    EXPECT_TRUE(row_in_attribute(pc(), 0, 0x2E));
    EXPECT_TRUE(row_in_attribute(pc(), 24, 0x2E));
    EXPECT_EQ(screen_state.row, 0);
    EXPECT_EQ(screen_state.column, 0);
}

TEST_F(ScreenWriter, BeepRingsTheBellWithoutMovingAnything) {
    move_to(4, 4);
    // The bell count is compared with its value just before, not with a fixed number.
    uint32_t bells = pc().bell_count;
    beep();
    EXPECT_EQ(pc().bell_count, bells + 1);
    EXPECT_EQ(screen_state.column, 4);
    EXPECT_EQ(pc().cursor_column, 4);
}

TEST_F(ScreenWriter, SaveAndRestorePosition) {
    move_to(2, 16);
    save_position();
    new_line();
    new_line();
    restore_position();
    EXPECT_EQ(screen_state.row, 2);
    EXPECT_EQ(screen_state.column, 16);
    EXPECT_EQ(pc().cursor_row, 2);
    EXPECT_EQ(pc().cursor_column, 16);
}

TEST_F(ScreenWriter, MoveToACellOffTheScreenLeavesTheHardwareCursor) {
    move_to(3, 3);
    move_to(30, 0);
    EXPECT_EQ(screen_state.row, 30);
    EXPECT_EQ(pc().cursor_row, 3);
    EXPECT_EQ(pc().cursor_column, 3);
}

// height and console_rows differ when a height is forced: 30 changes what the writer tracks, while
// the adapter keeps its 25 rows.
struct ModeCase {
    int16_t flags;
    int16_t force_width;
    int16_t force_height;
    VideoCard card;
    int16_t mode;
    int16_t width;  // screen_state.width afterwards
    int16_t height; // screen_state.height afterwards
    int16_t console_rows;
};

TEST(ScreenMode, ChoosesTheModeFromTheScreenSettings) {
    const ModeCase cases[] = {
        {WIDE_SCREEN, 0, 0, VideoCard::vga, MODE_TEXT80, 80, 25, 25},
        {0, 0, 0, VideoCard::vga, MODE_TEXT40, 40, 25, 25},
        {TALL_SCREEN, 0, 0, VideoCard::vga, MODE_TEXT80_TALL, 80, 50, 50},
        {WIDE_SCREEN | TALL_SCREEN, 0, 0, VideoCard::vga, MODE_TEXT80_TALL, 80, 50, 50},
        {WIDE_SCREEN | TALL_SCREEN, 0, 0, VideoCard::ega, MODE_TEXT80_TALL, 80, 43, 43},
        // Without an EGA the 8x8 font is not there and the mode stays as found.
        {TALL_SCREEN, 0, 0, VideoCard::cga, MODE_TEXT80, 80, 25, 25},
        // A forced size keeps the mode found at start and overrides the size.
        {0, 0, 30, VideoCard::vga, MODE_TEXT80, 80, 30, 25},
        {TALL_SCREEN, 100, 0, VideoCard::vga, MODE_TEXT80, 100, 25, 25},
        {0, 132, 60, VideoCard::vga, MODE_TEXT80, 132, 60, 25},
        // Zero or below is off.
        {0, -5, 0, VideoCard::vga, MODE_TEXT40, 40, 25, 25},
        {TALL_SCREEN, 0, -1, VideoCard::vga, MODE_TEXT80_TALL, 80, 50, 50},
        // Other bits of flags play no part.
        {static_cast<int16_t>(0xFF00), 0, 0, VideoCard::vga, MODE_TEXT40, 40, 25, 25},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "flags " << c.flags << " width " << c.force_width << " height "
                     << c.force_height << " card " << static_cast<int>(c.card));
        script_start({}, c.card);
        // Has to come before set_screen_mode, which takes its attribute from here and clears the
        // screen in it.
        current_config.color_normal = 0x70;
        set_screen_mode(c.flags, c.force_width, c.force_height);
        // The mode found at start is remembered even when another becomes active;
        // restore_screen_mode goes back to it.
        EXPECT_EQ(screen_state.start_mode, MODE_TEXT80);
        EXPECT_EQ(screen_state.active_mode, c.mode);
        EXPECT_EQ(console_query().mode, c.mode);
        EXPECT_EQ(screen_state.width, c.width);
        EXPECT_EQ(screen_state.height, c.height);
        EXPECT_EQ(video_adapter().rows, c.console_rows);
        EXPECT_EQ(screen_state.attribute, 0x70);
        EXPECT_TRUE(row_in_attribute(video_adapter(), 0, 0x70));
        // The last row is taken from the console, not from the forced height: with 60 forced, row
        // 59 is not on a 25 row screen.
        EXPECT_TRUE(row_in_attribute(video_adapter(), c.console_rows - 1, 0x70));
        EXPECT_EQ(video_adapter().cursor_start, 6);
        EXPECT_EQ(screen_state.row, 0);
        EXPECT_EQ(screen_state.column, 0);
    }
}

TEST(ScreenMode, ForcedHeightLetsTheRowClimbPastTheConsoleWhileItScrolls) {
    script_start({});
    current_config.color_normal = 0x07;
    set_screen_mode(WIDE_SCREEN, 0, 30);
    for (int i = 1; i <= 40; ++i) {
        put_text("line");
        put_number(static_cast<int16_t>(i));
        new_line();
    }
    // The tracked row stops at 29, the last of the forced 30. The console scrolls from the 25th
    // new_line to the 40th, 16 times, which brings line17 from row 16 to row 0.
    EXPECT_EQ(screen_state.row, 29);
    EXPECT_EQ(video_adapter().cursor_row, 24);
    // The console scrolled at its own last row, so the first lines are gone from the top.
    EXPECT_EQ(trimmed_row(video_adapter(), 0), "line17");
}

TEST(ScreenMode, RestoreInTheModeFoundKeepsThePictureAndGoesToTheLastRow) {
    script_start({});
    current_config.color_normal = 0x70;
    // Wide without tall is the 80 column mode already found at start, so restoring needs no mode
    // change and the text survives.
    set_screen_mode(WIDE_SCREEN, 0, 0);
    move_to(1, 2);
    put_text("kept");
    restore_screen_mode();
    EXPECT_EQ(trimmed_row(video_adapter(), 1), "  kept");
    EXPECT_EQ(screen_state.row, 24);
    EXPECT_EQ(screen_state.column, 0);
    EXPECT_EQ(video_adapter().cursor_row, 24);
    EXPECT_EQ(video_adapter().cursor_column, 0);
}

TEST(ScreenMode, RestoreFromAnotherModeBringsBackTheStartModeBlank) {
    // Both values lead away from the start mode, 0 to 40 columns and TALL_SCREEN to 50 rows.
    // Restoring then blanks the screen in 0x07, not in the configured 0x70, and leaves the cursor
    // at the top instead of on the last row.
    for (int16_t flags : {int16_t{0}, TALL_SCREEN}) {
        script_start({});
        current_config.color_normal = 0x70;
        set_screen_mode(flags, 0, 0);
        put_text("gone");
        restore_screen_mode();
        EXPECT_EQ(console_query().mode, MODE_TEXT80);
        EXPECT_EQ(video_adapter().rows, 25);
        EXPECT_EQ(trimmed_row(video_adapter(), 0), "");
        EXPECT_TRUE(row_in_attribute(video_adapter(), 0, 0x07));
        EXPECT_EQ(video_adapter().cursor_row, 0);
        EXPECT_EQ(video_adapter().cursor_column, 0);
    }
}

TEST(CursorShape, ProgramsTheScanLinesForTheConsoleRows) {
    struct Case {
        VideoCard card;
        int16_t flags;
        int16_t shape;
        uint8_t start;
        uint8_t end;
    };
    for (Case c : {Case{VideoCard::vga, WIDE_SCREEN, CURSOR_HIDDEN, 0x20, 0},
                   Case{VideoCard::vga, WIDE_SCREEN, CURSOR_NORMAL, 6, 7},
                   Case{VideoCard::vga, TALL_SCREEN, CURSOR_NORMAL, 6, 7},
                   Case{VideoCard::ega, TALL_SCREEN, CURSOR_NORMAL, 6, 0},
                   Case{VideoCard::ega, TALL_SCREEN, CURSOR_HIDDEN, 0x20, 0}}) {
        script_start({}, c.card);
        set_screen_mode(c.flags, 0, 0);
        set_cursor_shape(c.shape);
        EXPECT_EQ(video_adapter().cursor_start, c.start) << video_adapter().rows;
        EXPECT_EQ(video_adapter().cursor_end, c.end) << video_adapter().rows;
    }
}

TEST(CursorShape, UsesTheConsoleRowsNotAForcedHeight) {
    script_start({}, VideoCard::ega);
    // Forces the tracked height to 43 while the EGA console keeps 25 rows. A shape chosen by the
    // tracked height would end at 0, as in the tall EGA case above, so the 7 shows which count was
    // used.
    set_screen_mode(0, 0, 43);
    set_cursor_shape(CURSOR_NORMAL);
    EXPECT_EQ(video_adapter().cursor_end, 7);
}

} // namespace
