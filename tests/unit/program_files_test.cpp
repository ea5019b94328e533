// Whole-program runs with real files: a damaged KOB.CFG gives the error screen and the defaults,
// a valid one is loaded, a yes writes it back, and a failed save returns to the menu intact.
#include <cstring>
#include <gtest/gtest.h>

#include "program/errors.h"
#include "support/config_files.h"

namespace fs = std::filesystem;

namespace {

using ProgramFiles = FileTest;

// Runs the program with real KOB.CFG files in a temporary folder and checks the screens,
// current_config and the bytes on disk. A snapshot of the screen goes with each step of a script,
// so snapshot n shows the screen that step n answers. A load error puts one more screen, and one
// more key to dismiss it, before the menu. These constants are the menu rows that tell which
// settings are in use.
constexpr int CASE_ROW = 12;
constexpr int WRAP_ROW = 11;
constexpr int KEYMAPS_ROW = 19;

// Compares the whole record, so the entries beyond binding_count must match the defaults too:
// nothing of a rejected file may be left there.
bool is_defaults(const ConfigRecord& record) {
    return std::memcmp(&record, &DEFAULT_CONFIG, sizeof record) == 0;
}

TEST_F(ProgramFiles, ADamagedFileGivesTheErrorScreenAndTheDefaults) {
    // One binding more than the defaults have, so the menu's count of keymaps shows which
    // configuration is in use.
    Bytes valid = config_image(record_with_bindings(57));
    struct DamageCase {
        const char* what;
        Bytes bytes;
        const char* row;
    };
    Bytes trailing = valid;
    trailing.push_back('!');
    // The last byte is the B of the KOB signature. With C in its place the length is still right,
    // so only the signature can give the file away.
    Bytes unsigned_file = valid;
    unsigned_file.back() = 'C';
    // The cuts fall in different parts: 100 bytes end inside the 346 of the fixed part, while 400
    // reach 54 further, which is nine of the 57 bindings.
    const DamageCase cases[] = {
        {"short", Bytes(valid.begin(), valid.begin() + 100), "  Invalid function number"},
        {"inside the bindings", Bytes(valid.begin(), valid.begin() + 400),
         "  Invalid function number"},
        {"wrong signature", unsigned_file, "  Exec format error"},
        {"a trailing byte", trailing, "  Exec format error"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("KOB.CFG", c.bytes);
        ProgramRun run = run_program_with({{'x'}, {KEY_ESC}, typed("n")});
        ASSERT_TRUE(run.completed);
        EXPECT_EQ(trimmed_row(run.snapshots.at(0).video, 1), "  Error reading KOB.CFG");
        EXPECT_EQ(trimmed_row(run.snapshots.at(0).video, 2), c.row);
        EXPECT_EQ(trimmed_row(run.snapshots.at(1).video, KEYMAPS_ROW), "  (there are 56 keymaps)");
        EXPECT_TRUE(is_defaults(current_config));
        EXPECT_EQ(read_file("KOB.CFG"), c.bytes); // a no writes nothing
    }
    // A folder under the file's name also leads to the error screen, with a message of its own.
    fs::remove("KOB.CFG");
    fs::create_directory("KOB.CFG");
    ProgramRun run = run_program_with({{'x'}, {KEY_ESC}, typed("n")});
    EXPECT_EQ(trimmed_row(run.snapshots.at(0).video, 2), "  No more files");
}

TEST_F(ProgramFiles, AValidFileAlongPathIsLoadedWithoutTheErrorScreen) {
    ConfigRecord record = record_with_bindings(57);
    // -1 stands for yes, as the menu row checked below shows.
    record.case_sensitive = -1;
    fs::create_directory("etc");
    write_file("etc/kob.cfg", config_image(record));
    ScopedEnv env("PATH", (dir.path() / "etc").c_str());
    ProgramRun run = run_program_with({{KEY_ESC}, typed("n")});
    ASSERT_TRUE(run.completed);
    const VideoAdapter& menu = run.snapshots.at(0).video;
    EXPECT_EQ(trimmed_row(menu, CASE_ROW), "  a: Case sensitive searches? Yes");
    EXPECT_EQ(trimmed_row(menu, KEYMAPS_ROW), "  (there are 57 keymaps)");
    EXPECT_EQ(std::memcmp(&current_config, &record, sizeof record), 0);
}

TEST_F(ProgramFiles, AYesWritesTheFileBackWhereItWasFound) {
    fs::create_directory("etc");
    write_file("etc/kob.cfg", config_image(DEFAULT_CONFIG));
    ScopedEnv env("PATH", (dir.path() / "etc").c_str());
    // The a key turns case-sensitive searches on, so the bytes written must differ from the ones
    // loaded.
    ProgramRun run = run_program_with({{'a'}, {KEY_ESC}, typed("y")});
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(trimmed_row(run.end.video, 2), "  Saving configuration...");
    EXPECT_EQ(current_config.case_sensitive, -1);
    EXPECT_EQ(read_file("etc/kob.cfg"), config_image(current_config));
    // The listings show that the save leaves no working file behind and puts no second KOB.CFG in
    // the current folder.
    EXPECT_EQ(folder_names("etc"), std::vector<std::string>{"kob.cfg"});
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"etc"});
}

TEST_F(ProgramFiles, AFailedSaveReturnsToTheMenuWithEveryEditIntact) {
    const Bytes old = config_image(DEFAULT_CONFIG);
    write_file("KOB.CFG", old);
    fs::permissions("KOB.CFG", fs::perms::owner_read | fs::perms::group_read);
    // Three edits, then a save that is refused for want of a write bit. The n declines to quit
    // anyway, and the second Esc with n ends the run without another save.
    ProgramRun run = run_program_with({{'a'},
                                       {'9'},
                                       typed_line("60"),
                                       {KEY_F9},
                                       typed_line("40"),
                                       {KEY_ESC},
                                       typed("y"),
                                       typed("n"),
                                       {KEY_ESC},
                                       typed("n")});
    ASSERT_TRUE(run.completed);
    ASSERT_TRUE(script_finished());

    size_t dialogue = 0;
    // The dialogue is found by its text, not by a count of the steps before it.
    while (dialogue < run.snapshots.size() &&
           trimmed_row(run.snapshots[dialogue].video, 1) != "  Error: Permission denied")
        ++dialogue;
    // The menu is the snapshot after the dialogue, so that one must exist as well.
    ASSERT_LT(dialogue + 1, run.snapshots.size());
    const VideoAdapter& error = run.snapshots[dialogue].video;
    EXPECT_EQ(trimmed_row(error, 2), "  KOB.CFG not saved");
    EXPECT_EQ(trimmed_row(error, 3), "  Quit anyway [Y/N]?");

    const VideoAdapter& menu = run.snapshots[dialogue + 1].video;
    EXPECT_EQ(trimmed_row(menu, CASE_ROW), "  a: Case sensitive searches? Yes");
    EXPECT_EQ(trimmed_row(menu, WRAP_ROW), "  9: Word wrap at column: 7560");
    EXPECT_EQ(trimmed_row(menu, KEYMAPS_ROW), "  (there are 57 keymaps)");
    EXPECT_EQ(current_config.case_sensitive, -1);
    EXPECT_EQ(current_config.wrap_column, 7560); // typed after the old value
    ASSERT_EQ(current_config.binding_count, 57);
    EXPECT_EQ(read_file("KOB.CFG"), old);
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"KOB.CFG"});
}

} // namespace
