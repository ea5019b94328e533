// The locator on real folders: the current directory first, then each folder of PATH in DOS form,
// default extensions, and a path buffer that is never overrun.
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

#include "config_file/locator.h"
#include "platform/dos_env.h"
#include "platform/dos_files.h"
#include "support/config_files.h"

namespace fs = std::filesystem;

namespace {

// Checks the locator's pure string helpers first, then how the host's PATH is translated, then
// whole searches over real folders. The search tests share one fixture: a test makes folders, sets
// PATH and calls find, which zeroes the DOS call counts first, so searches() speaks of the latest
// find alone. Those counts matter as much as the result, because they show which candidates were
// never tried. Relative names such as bin/KOB.CFG work because the current directory is the
// fixture's temporary folder.
struct ExtensionCase {
    const char* path;
    int extension_at; // offset of find_extension's result
    // What cut_extension leaves: the dot goes with the extension, so "KOB." becomes "KOB".
    const char* cut;
};

TEST(Locator, OnlyADotInTheLastComponentBeginsAnExtension) {
    // In DIR.X\KOB the dot belongs to the folder, so the result is offset 9, the end of the text,
    // and nothing is cut. In A.B.C the last dot is at 3, so the extension begins at 4 and A.B is
    // left.
    const ExtensionCase cases[] = {
        {"KOB.CFG", 4, "KOB"}, {"KOB", 3, "KOB"}, {"DIR.X\\KOB", 9, "DIR.X\\KOB"},
        {"A.B.C", 4, "A.B"},   {".CFG", 1, ""},   {"SUB\\.CFG", 5, "SUB\\"},
        {"KOB.", 4, "KOB"},    {"", 0, ""},
    };
    for (const ExtensionCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(find_extension(c.path) - c.path, c.extension_at);
        char path[PATH_BUFFER_SIZE];
        // cut_extension shortens the text in place, so it gets a copy and not the literal.
        std::strcpy(path, c.path);
        cut_extension(path);
        EXPECT_STREQ(path, c.cut);
    }
}

// An empty folder has to stay empty: a lone backslash would turn "the current directory" into the
// root of the drive.
TEST(Locator, ABackslashEndsEveryFolderButTheEmptyOne) {
    for (auto [folder, result] :
         {std::pair{"", ""}, {"C:", "C:\\"}, {"BIN", "BIN\\"}, {"D:\\TOOLS\\", "D:\\TOOLS\\"}}) {
        PathBuffer buffer;
        std::strcpy(buffer, folder);
        append_backslash(buffer);
        EXPECT_STREQ(buffer, result);
    }
}

TEST(Locator, PathReachesTheProgramInDosForm) {
    ScopedEnv env("PATH", "/usr/local/bin:/usr/bin::/opt/x/");
    // The empty entry between two colons survives as two semicolons, and the slash at the end
    // becomes a backslash.
    EXPECT_STREQ(dos_getenv("PATH"), "\\usr\\local\\bin;\\usr\\bin;;\\opt\\x\\");
    ScopedEnv unset("PATH", nullptr);
    // An unset variable gives a null pointer, which callers can tell from an empty PATH.
    EXPECT_EQ(dos_getenv("PATH"), nullptr);
}

TEST(Locator, ADriveLetterAtTheStartOfAnEntryKeepsItsColon) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:", "C:"},
        {"C:/BIN:/usr/bin", "C:\\BIN;\\usr\\bin"},
        {"/usr/bin:d:/tools:e:", "\\usr\\bin;d:\\tools;e:"},
        {"C:\\BIN;D:\\TOOLS\\", "C:\\BIN;D:\\TOOLS\\"},
        {"C: D:,E:", "C: D;,E;"}, // blanks and commas are part of names, not separators
        {"C::/x", "C:;\\x"},
        {"ab:/x", "ab;\\x"},
        {"/x:1:/y", "\\x;1;\\y"},
        {"/x/c:/y", "\\x\\c;\\y"},
    };
    for (auto [host, dos] : cases) {
        ScopedEnv env("PATH", host);
        EXPECT_STREQ(dos_getenv("PATH"), dos) << host;
    }
}

class FindOnPath : public FileTest {
  protected:
    // A folder of the temporary folder, made, and its DOS form.
    std::string folder(const std::string& name) {
        // The folder has to exist before its DOS form is put on PATH.
        fs::create_directories(dir.path() / name);
        return dos_form(dir.path() / name);
    }
    // Gives -1 when the file is found and 0 when not; a found path is left in result.
    int16_t find(const char* name = "KOB.CFG", const char* extensions = "") {
        dos_reset_calls();
        return find_file_on_path(result, name, extensions);
    }
    // One find-first call is made for each candidate path, so this is the number of places and
    // extensions tried.
    int searches() const { return dos_calls(DosService::find_first); }
    PathBuffer result{};
};

TEST_F(FindOnPath, TheCurrentDirectoryComesFirstWithoutReadingPath) {
    const std::string bin = folder("bin");
    write_file("bin/KOB.CFG", {});
    write_file("KOB.CFG", {});
    ScopedEnv env("PATH", bin.c_str());
    EXPECT_EQ(find(), -1);
    EXPECT_STREQ(result, "KOB.CFG");
    // One search proves that bin, which holds the same name, was not looked at.
    EXPECT_EQ(searches(), 1);
}

TEST_F(FindOnPath, PathIsWalkedInOrderSkippingEmptyEntries) {
    const std::string a = folder("a");
    const std::string b = folder("b");
    const std::string c = folder("c");
    write_file("c/KOB.CFG", {});
    write_file("b/kob.cfg", {});
    fs::create_directory("KOB.CFG"); // a folder of that name is no file

    struct PathCase {
        std::string path;
        std::string found;
        int searches;
    };
    const PathCase cases[] = {
        {a + ";;" + c + "\\", c + "\\KOB.CFG", 3},
        {";" + a + ";" + c + ";", c + "\\KOB.CFG", 3},
        {a + ";" + b, b + "\\KOB.CFG", 3},
        {";;", "", 1},
        {"", "", 1},
    };
    for (const PathCase& p : cases) {
        SCOPED_TRACE(p.path);
        ScopedEnv env("PATH", p.path.c_str());
        EXPECT_EQ(find(), p.found.empty() ? 0 : -1);
        if (!p.found.empty()) {
            EXPECT_EQ(result, p.found);
        }
        EXPECT_EQ(searches(), p.searches);
    }
    // The host's own form of PATH works the same.
    ScopedEnv env("PATH",
                  ((dir.path() / "a").string() + ":" + (dir.path() / "c").string()).c_str());
    EXPECT_EQ(find(), -1);
    EXPECT_EQ(result, c + "\\KOB.CFG");
    ScopedEnv unset("PATH", nullptr);
    EXPECT_EQ(find(), 0);
    EXPECT_EQ(searches(), 1);
}

// On the host a folder's name may hold blanks and commas: they separate no entries. The folders
// their parts would name hold a KOB.CFG too, which must not be the one found.
TEST_F(FindOnPath, BlanksAndCommasArePartOfAFoldersName) {
    for (const char* name : {"my dir", "a,b", "my", "dir", "a", "b", "x"}) {
        folder(name);
        write_file(fs::path(name) / "KOB.CFG", {});
    }
    fs::remove("x/KOB.CFG");
    for (const char* name : {"my dir", "a,b"}) {
        SCOPED_TRACE(name);
        const std::string host = (dir.path() / "x").string() + ":" + (dir.path() / name).string() +
                                 ":" + (dir.path() / "b").string();
        ScopedEnv env("PATH", host.c_str());
        EXPECT_EQ(find(), -1);
        EXPECT_EQ(result, dos_form(dir.path() / name) + "\\KOB.CFG");
    }
}

TEST_F(FindOnPath, ADriveEntryNamesThatDrivesRoot) {
    // C: is the root of drive C, never a folder c here.
    fs::create_directory("c");
    write_file("c/KOB.CFG", {});
    ScopedEnv env("PATH", "C:");
    EXPECT_EQ(find(), 0);
    // The current directory is tried, then the root of C.
    EXPECT_EQ(searches(), 2);

    // A drive before a folder stays on the one entry.
    const std::string bin = folder("bin");
    write_file("bin/KOB.CFG", {});
    ScopedEnv env2("PATH", ("C:" + (dir.path() / "bin").string()).c_str());
    EXPECT_EQ(find(), -1);
    // Taken as a separator, the colon after C would make two entries and cost a third search.
    EXPECT_EQ(result, "C:" + bin + "\\KOB.CFG");
    EXPECT_EQ(searches(), 2);
}

TEST_F(FindOnPath, AnEntryTooLongForTheBufferIsSkipped) {
    // Folder, backslash and name: 79 characters fit, 80 do not.
    const std::string base = dos_form(dir.path()) + "\\";
    // One character is kept for the NUL and eight for \KOB.CFG. With a base of 20 characters that
    // leaves 80 - 1 - 8 - 20 = 51 for the folder's own name, and the whole path is 79 long.
    const size_t room = PATH_BUFFER_SIZE - 1 - std::strlen("\\KOB.CFG") - base.size();
    const std::string fits = folder(std::string(room, 'f'));
    const std::string too_long = folder(std::string(room + 1, 'l'));
    const std::string last = folder("last");
    // The long folder really holds the file, so nothing but its length can keep it from being
    // found.
    write_file(dir.path() / std::string(room + 1, 'l') / "KOB.CFG", {});
    write_file(dir.path() / "last/KOB.CFG", {});

    ScopedEnv env("PATH", (too_long + ";" + last).c_str());
    EXPECT_EQ(find(), -1);
    EXPECT_EQ(result, last + "\\KOB.CFG");
    // The skipped entry makes no DOS call: the searches are the current directory and last.
    EXPECT_EQ(searches(), 2);

    write_file(dir.path() / std::string(room, 'f') / "KOB.CFG", {});
    ScopedEnv env2("PATH", (fits + ";" + last).c_str());
    EXPECT_EQ(find(), -1);
    EXPECT_EQ(std::strlen(result), PATH_BUFFER_SIZE - 1u);
    EXPECT_EQ(result, fits + "\\KOB.CFG");
}

TEST_F(FindOnPath, ANameWithAFolderIsTriedOnlyAsGiven) {
    const std::string bin = folder("bin");
    // The file lies where joining bin and SUB\KOB.CFG would find it, so a search that used PATH
    // here would succeed.
    fs::create_directories("bin/SUB");
    write_file("bin/SUB/KOB.CFG", {});
    ScopedEnv env("PATH", bin.c_str());
    EXPECT_EQ(find("SUB\\KOB.CFG"), 0);
    EXPECT_EQ(searches(), 1);
    fs::create_directory("SUB");
    write_file("SUB/KOB.CFG", {});
    EXPECT_EQ(find("SUB\\KOB.CFG"), -1);
    EXPECT_STREQ(result, "SUB\\KOB.CFG");
}

TEST_F(FindOnPath, DefaultExtensionsAreTriedInOrderOnANameWithoutOne) {
    write_file("KOB", {});
    EXPECT_EQ(find("KOB", ""), 0);
    EXPECT_EQ(searches(), 0); // never tested without an extension
    EXPECT_EQ(find("KOB", "CFG, INI"), 0);
    // One search for each extension: KOB.CFG, then KOB.INI.
    EXPECT_EQ(searches(), 2);
    write_file("KOB.INI", {});
    // Empty items in the list are passed over and do not count as "no extension", which would
    // match the plain KOB file.
    EXPECT_EQ(find("KOB", ";CFG,,INI"), -1);
    EXPECT_STREQ(result, "KOB.INI");
    write_file("KOB.CFG", {});
    // Both files exist now, so the order of the list decides.
    EXPECT_EQ(find("KOB", "CFG INI"), -1);
    EXPECT_STREQ(result, "KOB.CFG");
}

// A folder changed an hour ago: a scan of it now is kept.
void age(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST_F(FindOnPath, AFolderIsScannedCaseBlindOnlyForAMissingNameAndOnceWhileUnchanged) {
    const std::string a = folder("a");
    const std::string b = folder("b");
    write_file("b/kob.cfg", {});
    fs::create_directory_symlink(dir.path() / "a", dir.path() / "also_a");
    const std::string also_a = dos_form(dir.path() / "also_a");
    // Ageing comes after every file and link is made, because a new entry sets its folder's time
    // back to now.
    for (const char* name : {".", "a", "b"})
        age(dir.path() / name);

    ScopedEnv env("PATH", (a + ";" + b).c_str());
    // The scan counter runs on through the whole test, so only differences from a noted value mean
    // anything.
    int scans = dos_folder_scans();
    EXPECT_EQ(find(), -1);
    EXPECT_EQ(result, b + "\\KOB.CFG");
    EXPECT_EQ(dos_folder_scans() - scans, 3); // the current folder, a, b

    // Again, and through another name of a: nothing is scanned again.
    ScopedEnv env2("PATH", (also_a + ";" + a + ";" + b).c_str());
    scans = dos_folder_scans();
    EXPECT_EQ(find(), -1);
    EXPECT_EQ(result, b + "\\KOB.CFG");
    // also_a is a link to a, so a kept scan must belong to the folder itself and not to the
    // spelling of its path.
    EXPECT_EQ(dos_folder_scans(), scans);

    // The exact name needs no scan; a change to a folder is seen at once.
    write_file("a/KOB.CFG", {});
    EXPECT_EQ(find(), -1);
    EXPECT_EQ(result, also_a + "\\KOB.CFG");
    EXPECT_EQ(dos_folder_scans(), scans);
    // The exact name is gone again, so a case-blind match is needed, and the rename has changed
    // the folder's time.
    fs::rename("a/KOB.CFG", "a/Kob.Cfg");
    EXPECT_EQ(find(), -1);
    EXPECT_EQ(result, also_a + "\\KOB.CFG");
    // Only a is read again; the scan of the unchanged current folder still serves.
    EXPECT_EQ(dos_folder_scans(), scans + 1);
    fs::remove("a/Kob.Cfg");
    EXPECT_EQ(find(), -1);
    EXPECT_EQ(result, b + "\\KOB.CFG");
}

} // namespace
