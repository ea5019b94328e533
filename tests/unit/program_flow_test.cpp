// The main routine end to end on the emulated PC: load error screen, menu, save question.
#include <gtest/gtest.h>

#include "support/program_run.h"

namespace {

TEST(ProgramFlow, MissingFileShowsLoadErrorScreenInStartModeBeforeTheVideoModeIsSet) {
    TempDir dir;
    ScopedEnv path("PATH", nullptr);
    ProgramRun run = run_program_with({{'x'}, {KEY_ESC}, typed("n")});
    ASSERT_TRUE(run.completed);
    const VideoAdapter& error_screen = run.snapshots.at(0).video;
    EXPECT_EQ(error_screen.bios_mode, MODE_TEXT80);
    EXPECT_EQ(trimmed_row(error_screen, 0), "");
    EXPECT_EQ(trimmed_row(error_screen, 1), "  Error reading KOB.CFG");
    EXPECT_EQ(trimmed_row(error_screen, 2), "  No such file or directory");
    EXPECT_EQ(trimmed_row(error_screen, 3), "  The default configuration will be used");
    EXPECT_EQ(trimmed_row(error_screen, 4), "");
    EXPECT_EQ(trimmed_row(error_screen, 5), "  Press a key");
    for (int row = 0; row < 25; ++row)
        EXPECT_TRUE(row_in_attribute(error_screen, row, 0x07)) << "row " << row;
}

} // namespace
