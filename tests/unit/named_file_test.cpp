// A file named on the command line: loaded and saved under exactly that host name, with no
// search and no DOS name rules; and what the program then tells about the file it edited.
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "config_file/config_io.h"
#include "platform/dos_files.h"
#include "program/errors.h"
#include "program/file_report.h"
#include "program/main_routine.h"
#include "support/config_files.h"

namespace fs = std::filesystem;

namespace {

using NamedFile = FileTest;

const Bytes NOT_A_CONFIG{'n', 'o'};

TEST_F(NamedFile, IsLoadedAndSavedUnderExactlyThatName) {
    // Every name a DOS path would reach instead.
    fs::create_directories("sub/dir");
    fs::create_directory("etc");
    write_file("sub/dir/mixed.cfg", NOT_A_CONFIG);
    write_file("KOB.CFG", NOT_A_CONFIG);
    write_file("etc/KOB.CFG", NOT_A_CONFIG);
    ScopedEnv path("PATH", (dir.path() / "etc").c_str());
    const std::string long_folder = "sub/" + std::string(100, 'f');
    fs::create_directory(long_folder);

    for (const std::string& name :
         std::vector<std::string>{"sub/dir/Mixed.cfg", "sub\\dir\\b.cfg", "C:c.cfg", "KOB.CFG.new",
                                  long_folder + "/KOB.CFG"}) {
        SCOPED_TRACE(name);
        use_config_file(name.c_str());
        ConfigRecord record;
        EXPECT_EQ(load_config(&record), nullptr);
        EXPECT_EQ(error_number, 2); // missing: no other file read in its place

        current_config = record_with_bindings(60);
        EXPECT_EQ(save_config(), 0);
        EXPECT_EQ(read_file(name), config_image(current_config));
        EXPECT_EQ(config_host_path(), name);
        ConfigRecord again;
        EXPECT_EQ(load_config(&again), &again);
        EXPECT_EQ(error_number, 0);
    }
    EXPECT_EQ(read_file("sub/dir/mixed.cfg"), NOT_A_CONFIG);
    EXPECT_EQ(read_file("KOB.CFG"), NOT_A_CONFIG);
    EXPECT_EQ(read_file("etc/KOB.CFG"), NOT_A_CONFIG);
    EXPECT_EQ(folder_names("sub/dir"), (std::vector<std::string>{"Mixed.cfg", "mixed.cfg"}));
    EXPECT_EQ(folder_names("."), (std::vector<std::string>{"C:c.cfg", "KOB.CFG", "KOB.CFG.new",
                                                           "etc", "sub", "sub\\dir\\b.cfg"}));

    // None goes back to locating KOB.CFG.
    use_config_file(nullptr);
    ConfigRecord record;
    load_config(&record);
    EXPECT_EQ(error_number, ERR_END_OF_FILE); // ./KOB.CFG again
    EXPECT_EQ(config_host_path(), "KOB.CFG");
}

TEST_F(NamedFile, TheLocatedFileIsNamedAsTheHostNamesIt) {
    fs::create_directory("etc");
    write_file("etc/kob.cfg", config_image(DEFAULT_CONFIG));
    ScopedEnv path("PATH", (dir.path() / "etc").c_str());
    error_number = 7;
    EXPECT_EQ(config_host_path(), (dir.path() / "etc/kob.cfg").string());
    EXPECT_EQ(error_number, 7);
    fs::remove("etc/kob.cfg");
    EXPECT_EQ(config_host_path(), "KOB.CFG"); // a new one goes to the current folder
}

TEST_F(NamedFile, ANameTheHostCannotFollowKeepsTheMenusNumberAndTheHostsReason) {
    write_file("plain", NOT_A_CONFIG);
    fs::create_symlink("loop", "loop");
    struct Case {
        std::string name;
        int host_error;
    };
    const Case cases[] = {
        {std::string(300, 'n'), ENAMETOOLONG},
        {"plain/KOB.CFG", ENOTDIR},
        {"loop", ELOOP},
        {"nowhere/KOB.CFG", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_config_file(c.name.c_str());
        dos_clear_host_error();
        ConfigRecord record;
        EXPECT_EQ(load_config(&record), nullptr);
        EXPECT_EQ(error_number, DOS_PATH_NOT_FOUND); // what the load error screen shows
        EXPECT_EQ(dos_last_host_error(), c.host_error);
    }
    // The locator's misses are no failure: they leave no reason for a later one to borrow.
    use_config_file(nullptr);
    ScopedEnv path("PATH", "NOWHERE;PLAIN");
    ConfigRecord record;
    EXPECT_EQ(load_config(&record), nullptr);
    EXPECT_EQ(error_number, 2);
    dos_clear_host_error();
    current_config = DEFAULT_CONFIG;
    dos_inject_fault({DosService::write, 1, 0, 2});
    EXPECT_EQ(save_config(), 40);
    EXPECT_EQ(dos_last_host_error(), 0);
}

// A whole run on a named file, ending with Esc and the answers given.
RunOutcome run_with_answers(const char* file, std::vector<KeyStep> keys) {
    use_config_file(file);
    RunOutcome outcome{};
    run_scripted(std::move(keys), [&outcome] { outcome = run_program(); });
    return outcome;
}

TEST_F(NamedFile, TheRunTellsWhatBecameOfTheFile) {
    write_file("my.cfg", config_image(DEFAULT_CONFIG));
    RunOutcome outcome = run_with_answers("my.cfg", {{'a'}, {KEY_ESC}, typed("n")});
    EXPECT_EQ(outcome.save, SaveOutcome::nothing_saved);
    EXPECT_EQ(read_file("my.cfg"), config_image(DEFAULT_CONFIG));

    outcome = run_with_answers("my.cfg", {{'a'}, {KEY_ESC}, typed("y")});
    EXPECT_EQ(outcome.save, SaveOutcome::saved);
    EXPECT_EQ(outcome_line(outcome, "my.cfg"), "kobcfg: saved " + (dir.path() / "my.cfg").string());

    // Refused by the program's own check (no write bit): no reason from the host, even after
    // the load failed with one.
    write_file("my.cfg", NOT_A_CONFIG);
    fs::permissions("my.cfg", fs::perms::owner_read);
    dos_inject_fault({DosService::read, 1, EIO, 0});
    outcome = run_with_answers(
        "my.cfg",
        {{KEY_ENTER}, {KEY_ESC}, typed("y"), typed("n"), {KEY_ESC}, typed("y"), typed("y")});
    EXPECT_EQ(outcome.save, SaveOutcome::not_saved);
    EXPECT_EQ(outcome.error, 5);
    EXPECT_EQ(outcome.host_error, 0);
    EXPECT_EQ(outcome_line(outcome, "my.cfg"),
              "kobcfg: " + (dir.path() / "my.cfg").string() + " not saved: Permission denied");

    // A full disk has no text of its own: the host's reason is told.
    fs::remove("my.cfg");
    dos_inject_fault({DosService::write, 1, ENOSPC, 0});
    outcome = run_with_answers("my.cfg", {{KEY_ENTER}, {KEY_ESC}, typed("y"), typed("y")});
    EXPECT_EQ(outcome.save, SaveOutcome::not_saved);
    EXPECT_EQ(outcome.error, 40);
    EXPECT_EQ(outcome.host_error, ENOSPC);
    EXPECT_EQ(outcome_line(outcome, "/x/my.cfg"),
              "kobcfg: /x/my.cfg not saved: No space left on device");
    EXPECT_FALSE(fs::exists("my.cfg"));
}

TEST(FileReport, ReasonsNamesAndTitles) {
    EXPECT_EQ(outcome_line({SaveOutcome::nothing_saved, 0, 0}, "/x/KOB.CFG"),
              "kobcfg: nothing saved");
    EXPECT_EQ(outcome_line({SaveOutcome::not_saved, 40, 0}, "/x/KOB.CFG"),
              "kobcfg: /x/KOB.CFG not saved: error 40");
    EXPECT_EQ(outcome_line({SaveOutcome::not_saved, 5, EROFS}, "/x/KOB.CFG"),
              "kobcfg: /x/KOB.CFG not saved: Read-only file system");
    EXPECT_EQ(outcome_line({SaveOutcome::saved, 0, 0}, "/x/\n/KOB.CFG"),
              "kobcfg: saved /x/?/KOB.CFG");
}

TEST_F(NamedFile, AbsoluteNamesKeepTheLastComponent) {
    const std::string here = fs::canonical(dir.path()).string();
    fs::create_directories("real/sub");
    fs::create_directory_symlink("real", "link");
    write_file("real/target.cfg", NOT_A_CONFIG);
    fs::create_symlink("target.cfg", "real/KOB.CFG");
    EXPECT_EQ(absolute_name("KOB.CFG"), here + "/KOB.CFG");
    EXPECT_EQ(absolute_name("./link/../real/./KOB.CFG"), here + "/real/KOB.CFG");
    EXPECT_EQ(absolute_name("link/KOB.CFG"), here + "/real/KOB.CFG"); // a linked file stays named
    EXPECT_EQ(absolute_name("missing/sub/my.cfg"), here + "/missing/sub/my.cfg");
    EXPECT_EQ(absolute_name("/"), "/");
    EXPECT_EQ(title_text("link/KOB.CFG"), "kobcfg: " + here + "/real/KOB.CFG");
    EXPECT_EQ(title_text("real/sub/new.cfg"), "kobcfg: " + here + "/real/sub/new.cfg (new)");
}

TEST(FileReport, OnlyPrintableTextReachesTheTerminal) {
    const struct {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"plain/KOB.CFG", "plain/KOB.CFG"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\x1b]2;x\x07", "?]2;x?"},
        {"a\nb\rc\td\x7f", "a?b?c?d?"},
        {"\xc2\x9b"
         "31m",
         "?31m"}, // C1 CSI in UTF-8
        {"\x9b"
         "31m",
         "?31m"},                            // C1 CSI as one byte
        {"\xc3", "?"},                       // cut short
        {"\xc0\xaf \xe0\x80\xaf", "?? ???"}, // overlong
        {"\xed\xa0\x80", "???"},             // a surrogate
        {"\xf4\x90\x80\x80", "????"},        // past U+10FFFF
        {"\xff\xfe", "??"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(c.raw), c.shown) << c.raw;
    // Where the terminal does not read UTF-8, a character's bytes could be C1 controls.
    printable_in_utf8(false);
    EXPECT_EQ(printable("\xc4\x9b"
                        "31m caf\xc3\xa9 \x1b!"),
              "??31m caf?? ?!");
    printable_in_utf8(true);
}

} // namespace
