// The main routine end to end on the emulated PC: load error screen, menu, save question.
#include <gtest/gtest.h>

#include "support/program_run.h"

namespace {

constexpr uint8_t CURSOR_OFF = 0x20; // scan-line start of a hidden cursor

class ProgramFlow : public ::testing::Test {
  protected:
    TempDir dir;
    ScopedEnv path{"PATH", nullptr};
};

TEST_F(ProgramFlow, MissingFileShowsTheLoadErrorScreenBeforeTheVideoModeIsSet) {
    ProgramRun run = run_program_with({{'x'}, {KEY_ESC}, typed("n")});
    ASSERT_TRUE(run.completed);
    ASSERT_EQ(run.snapshots.size(), 3u);

    const Snapshot& error = run.snapshots[0];
    const char* rows[] = {"",
                          "  Error reading KOB.CFG",
                          "  No such file or directory",
                          "  The default configuration will be used",
                          "",
                          "  Press a key"};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(trimmed_row(error.video, row), rows[row]) << "row " << row;
    for (int row = 0; row < 25; ++row)
        EXPECT_TRUE(row_in_attribute(error.video, row, 0x07)) << "row " << row;
    // Drawn with the writer's start values, in the mode found at start.
    EXPECT_EQ(error.video.bios_mode, MODE_TEXT80);
    EXPECT_EQ(error.screen.attribute, 7);
    EXPECT_EQ(error.screen.height, 25);
    EXPECT_EQ(error.screen.active_mode, 0);
    EXPECT_EQ(error.screen.row, 6);

    // Then the defaults: the video mode is set and the menu screen is in color_normal.
    const Snapshot& menu = run.snapshots[1];
    EXPECT_EQ(menu.screen.active_mode, MODE_TEXT80);
    EXPECT_EQ(menu.screen.attribute, 0x70);
    EXPECT_TRUE(row_in_attribute(menu.video, 24, 0x70));
    EXPECT_EQ(menu.video.cursor_start, CURSOR_OFF);
}

TEST_F(ProgramFlow, TheKeyThatDismissesTheErrorScreenIsConsumed) {
    // Were the Esc passed on, the menu would end at once and the save question come next.
    ProgramRun run = run_program_with({{KEY_ESC}, {KEY_ESC}, typed("n")});
    ASSERT_TRUE(run.completed);
    ASSERT_EQ(run.snapshots.size(), 3u);
    EXPECT_EQ(run.snapshots[1].video.cursor_start, CURSOR_OFF);
    EXPECT_EQ(trimmed_row(run.snapshots[2].video, 1), "  Save this configuration [Y/N]?");
}

TEST_F(ProgramFlow, KeysTypedBeforeTheErrorScreenIsReadAreDiscarded) {
    ProgramRun run = run_program_with({{'x'}, {KEY_ESC}, typed("n")}, VideoCard::vga,
                                      {KEY_ESC, 0x1579, KEY_ENTER});
    ASSERT_TRUE(run.completed);
    ASSERT_EQ(run.snapshots.size(), 3u);
    EXPECT_EQ(trimmed_row(run.snapshots[0].video, 5), "  Press a key");
    EXPECT_EQ(run.snapshots[1].video.cursor_start, CURSOR_OFF);
}

TEST_F(ProgramFlow, KeysTypedAheadOfTheMenuAreFlushed) {
    // The Esc that follows the dismissing key is still waiting when the menu flushes.
    ProgramRun run = run_program_with({{'x', KEY_ESC}, {KEY_ESC}, typed("n")});
    ASSERT_TRUE(run.completed);
    ASSERT_EQ(run.snapshots.size(), 3u);
    EXPECT_EQ(run.snapshots[1].video.cursor_start, CURSOR_OFF);
}

struct SaveAnswer {
    std::vector<KeyStep> answer;
    const char* row;
    uint32_t beeps;
};

TEST_F(ProgramFlow, TheSaveQuestionTakesNoAnswersAndBeepsAtOtherKeys) {
    const SaveAnswer answers[] = {
        {{typed("n")}, "  Save this configuration [Y/N]? n", 0},
        {{typed("N")}, "  Save this configuration [Y/N]? N", 0},
        {{{KEY_ESC}}, "  Save this configuration [Y/N]?", 0},
        {{{KEY_CTRL_C}}, "  Save this configuration [Y/N]?", 0},
        {{{KEY_CTRL_G}}, "  Save this configuration [Y/N]?", 0},
        {{{KEY_CTRL_LEFT_BRACKET}}, "  Save this configuration [Y/N]?", 0},
        {{typed("q"), {KEY_ENTER}, {0x3B00}, typed(" "), typed("n")},
         "  Save this configuration [Y/N]? n",
         4},
    };
    for (const SaveAnswer& a : answers) {
        SCOPED_TRACE(a.row);
        std::vector<KeyStep> steps{{'x'}, {KEY_ESC}};
        steps.insert(steps.end(), a.answer.begin(), a.answer.end());
        ProgramRun run = run_program_with(steps);
        ASSERT_TRUE(run.completed);
        ASSERT_TRUE(script_finished());
        const Snapshot& question = run.snapshots.at(2);
        EXPECT_EQ(question.video.cursor_start, 6); // the normal cursor is back
        EXPECT_EQ(question.video.cursor_end, 7);
        EXPECT_EQ(run.end.video.bell_count - question.video.bell_count, a.beeps);
        // Nothing written; the picture stays and the cursor goes to the last row.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "KOB.CFG"));
        EXPECT_EQ(trimmed_row(run.end.video, 0), "");
        EXPECT_EQ(trimmed_row(run.end.video, 1), a.row);
        EXPECT_EQ(trimmed_row(run.end.video, 2), "");
        EXPECT_EQ(run.end.video.bios_mode, MODE_TEXT80);
        EXPECT_EQ(run.end.video.cursor_row, 24);
        EXPECT_EQ(run.end.video.cursor_column, 0);
        EXPECT_EQ(run.end.screen.row, 24);
    }
}

TEST_F(ProgramFlow, YesSavesAndEnds) {
    ProgramRun run = run_program_with({{'x'}, {KEY_ESC}, typed("Y")});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(trimmed_row(run.end.video, 1), "  Save this configuration [Y/N]? Y");
    EXPECT_EQ(trimmed_row(run.end.video, 2), "  Saving configuration...");
    EXPECT_TRUE(row_in_attribute(run.end.video, 2, 0x70));
}

} // namespace
