// The DOS file services on real files: what the search finds, DOS names on the host, read-only
// files and folders, the error numbers of host failures, and replacing a file.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/dos_files.h"
#include "program/errors.h"
#include "support/config_files.h"

namespace fs = std::filesystem;

namespace {

using DosFiles = FileTest;

// What reading the file behind a DOS path gives, or "" when it cannot be opened.
std::string read_through_dos(const char* path) {
    int16_t handle = dos_open(path);
    if (handle < 0)
        return "";
    char buffer[64];
    int16_t count = dos_read(handle, buffer, sizeof buffer);
    dos_close(handle);
    return std::string(buffer, count > 0 ? count : 0);
}

// Writes text to the file behind a DOS path by a replacement: its outcome, 0 or -1.
int16_t write_through_dos(const char* path, const std::string& text) {
    int16_t handle = dos_create_replacement(path);
    if (handle < 0)
        return handle;
    dos_write(handle, text.data(), static_cast<uint16_t>(text.size()));
    return dos_replace(handle);
}

fs::perms mode_of(const fs::path& path) {
    return fs::status(path).permissions();
}

void make_socket(const fs::path& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

struct SearchCase {
    const char* name;
    int16_t code;
    uint8_t attribute;
    uint32_t size;
};

// Reads give every byte in order whatever their sizes, up to the end and then nothing, also with
// two files open for reading at once.
TEST_F(DosFiles, ReadsGiveTheFileInOrderWhateverTheirSizes) {
    std::string big(30000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    write_file("BIG.DAT", text_bytes(big));
    write_file("SMALL.DAT", text_bytes("small file"));
    int16_t first = dos_open("BIG.DAT");
    int16_t second = dos_open("SMALL.DAT");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    std::string got;
    std::string other;
    char buffer[3001];
    for (uint16_t size : {1, 3000, 2048, 3001, 7, 2047}) {
        for (int round = 0; round < 2; ++round) {
            int16_t n = dos_read(first, buffer, size);
            ASSERT_EQ(n, static_cast<int16_t>(size));
            got.append(buffer, static_cast<size_t>(n));
            n = dos_read(second, buffer, 3);
            ASSERT_GE(n, 0);
            other.append(buffer, static_cast<size_t>(n));
        }
    }
    for (int16_t n; (n = dos_read(first, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(got, big);
    EXPECT_EQ(dos_read(first, buffer, 10), 0);
    EXPECT_EQ(other, "small file");
    EXPECT_EQ(dos_close(first), 0);
    EXPECT_EQ(dos_close(second), 0);
    // A file opened after both are closed reads whole too.
    int16_t again = dos_open("SMALL.DAT");
    EXPECT_EQ(dos_read(again, buffer, 100), 10);
    EXPECT_EQ(std::string(buffer, 10), "small file");
    dos_close(again);
}

TEST_F(DosFiles, TheSearchFindsRegularFilesOnly) {
    write_file("PLAIN", text_bytes("12345"));
    write_file("LOCKED", text_bytes("1"));
    fs::permissions("LOCKED", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory("FOLDER");
    ASSERT_EQ(mkfifo("PIPE", 0666), 0);
    make_socket(dir.path() / "SOCKET");
    fs::create_symlink("PLAIN", "LINK");
    fs::create_symlink("/dev/null", "DEVICE");

    const SearchCase cases[] = {
        {"PLAIN", 0, DOS_ARCHIVE, 5},
        {"LOCKED", 0, DOS_ARCHIVE | DOS_READ_ONLY, 1},
        {"LINK", 0, DOS_ARCHIVE, 5},
        {"FOLDER", DOS_NO_MORE_FILES, 0, 0},
        {"PIPE", DOS_NO_MORE_FILES, 0, 0},
        {"SOCKET", DOS_NO_MORE_FILES, 0, 0},
        {"DEVICE", DOS_NO_MORE_FILES, 0, 0},
        {"MISSING", DOS_FILE_NOT_FOUND, 0, 0},
        {"NOWHERE\\PLAIN", DOS_PATH_NOT_FOUND, 0, 0},
        {"PLAIN\\PLAIN", DOS_PATH_NOT_FOUND, 0, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        DosFindBlock found{};
        error_number = 0;
        EXPECT_EQ(dos_find_first(c.name, FIND_ATTRIBUTES, &found), c.code);
        EXPECT_EQ(error_number, 0); // the search only returns its code
        if (c.code == 0) {
            EXPECT_EQ(found.attribute, c.attribute);
            EXPECT_EQ(found.size, c.size);
        }
    }
    // Nothing that is not a regular file is opened or written, a FIFO without a reader included.
    for (const char* name : {"FOLDER", "PIPE", "SOCKET", "DEVICE"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dos_open(name), -1);
        EXPECT_EQ(error_number, 5);
        EXPECT_EQ(dos_create_replacement(name), -1);
        EXPECT_EQ(error_number, 5);
    }
}

TEST_F(DosFiles, AFolderOfManyNamesGivesTheSameNameAsOneOfFew) {
    // Past a few hundred names the spellings of a short name are looked up one by one.
    for (const char* folder : {"few", "many"}) {
        SCOPED_TRACE(folder);
        fs::create_directory(folder);
        if (std::string(folder) == "many")
            for (int i = 0; i < 3000; ++i)
                write_file(fs::path(folder) / ("name" + std::to_string(i)), {});
        write_file(fs::path(folder) / "kOB.CFG", text_bytes("second"));
        write_file(fs::path(folder) / "KoB.cfg", text_bytes("first"));
        const std::string dos = std::string(folder) + "\\KOB.CFG";
        EXPECT_EQ(read_through_dos(dos.c_str()), "first");
        fs::remove(fs::path(folder) / "KoB.cfg");
        EXPECT_EQ(read_through_dos(dos.c_str()), "second");
        fs::remove(fs::path(folder) / "kOB.CFG");
        EXPECT_EQ(read_through_dos(dos.c_str()), "");
        DosFindBlock found{};
        EXPECT_EQ(dos_find_first(dos.c_str(), FIND_ATTRIBUTES, &found), DOS_FILE_NOT_FOUND);
    }
}

TEST_F(DosFiles, DosNamesReachHostFilesWhateverTheirCase) {
    fs::create_directory("Sub");
    write_file("Sub/kob.cfg", text_bytes("lower"));
    EXPECT_EQ(read_through_dos("SUB\\KOB.CFG"), "lower");
    EXPECT_EQ(read_through_dos("sub\\Kob.Cfg"), "lower");

    // Several candidates: the first in byte order, unless one is spelled exactly.
    write_file("Sub/kOB.CFG", text_bytes("mixed"));
    write_file("Sub/KOB.cfg", text_bytes("upper first"));
    EXPECT_EQ(read_through_dos("SUB\\KOB.CFG"), "upper first");
    write_file("Sub/KOB.CFG", text_bytes("exact"));
    EXPECT_EQ(read_through_dos("SUB\\KOB.CFG"), "exact");
    EXPECT_EQ(read_through_dos("Sub\\kob.cfg"), "lower");

    // Writing a found name keeps the name it has; a new name is made as given.
    fs::remove("Sub/KOB.CFG");
    fs::remove("Sub/KOB.cfg");
    fs::remove("Sub/kOB.CFG");
    ASSERT_EQ(write_through_dos("SUB\\KOB.CFG", "new"), 0);
    EXPECT_EQ(folder_names("Sub"), std::vector<std::string>{"kob.cfg"});
    EXPECT_EQ(read_file("Sub/kob.cfg"), text_bytes("new"));
    ASSERT_EQ(write_through_dos("SUB\\OTHER.CFG", ""), 0);
    EXPECT_TRUE(fs::exists("Sub/OTHER.CFG"));
}

TEST_F(DosFiles, ADrivePrefixNamesTheOneFileTree) {
    write_file("KOB.CFG", text_bytes("here"));
    const std::string absolute = dos_form(dir.path() / "KOB.CFG");
    EXPECT_EQ(read_through_dos(("C:" + absolute).c_str()), "here");
    EXPECT_EQ(read_through_dos(("z:" + absolute).c_str()), "here");
    EXPECT_EQ(read_through_dos(absolute.c_str()), "here");
    // Without a backslash after it, the drive's current directory: ours.
    EXPECT_EQ(read_through_dos("D:KOB.CFG"), "here");
}

TEST_F(DosFiles, ReadOnlyFilesAndFoldersAreRefusedForEveryUser) {
    write_file("KOB.CFG", text_bytes("old"));
    fs::permissions("KOB.CFG", fs::perms::owner_read);
    EXPECT_EQ(write_through_dos("KOB.CFG", "new"), -1);
    EXPECT_EQ(error_number, 5);
    EXPECT_EQ(read_file("KOB.CFG"), text_bytes("old"));
    EXPECT_EQ(read_through_dos("KOB.CFG"), "old"); // still readable

    // A folder without write bits takes no new name and loses none, but its files stay writable.
    fs::create_directory("LOCKED");
    write_file("LOCKED/KOB.CFG", text_bytes("old"));
    fs::permissions("LOCKED", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(write_through_dos("LOCKED\\NEW.CFG", "new"), -1);
    EXPECT_EQ(error_number, 5);
    EXPECT_EQ(write_through_dos("LOCKED\\KOB.CFG", "new"), 0);
    EXPECT_EQ(read_file("LOCKED/KOB.CFG"), text_bytes("new"));
    EXPECT_EQ(folder_names("LOCKED"), std::vector<std::string>{"KOB.CFG"});
}

struct HostFailure {
    int host_error;
    int16_t number;
};

TEST_F(DosFiles, HostFailuresArriveAsTheErrorNumbersOfTheirDosCodes) {
    write_file("KOB.CFG", text_bytes("data"));
    const HostFailure failures[] = {
        {ENOENT, 2}, {ENOTDIR, 2}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},
        {EPERM, 5},  {EROFS, 5},   {EBADF, 6},  {EIO, 40},   {ENOSPC, 40},
    };
    for (const HostFailure& f : failures) {
        SCOPED_TRACE(f.host_error);
        dos_inject_fault({DosService::open, 1, f.host_error, 0});
        error_number = 0;
        EXPECT_EQ(dos_open("KOB.CFG"), -1);
        EXPECT_EQ(error_number, f.number);
    }
    // And for real: a missing file or folder, a handle that is not open.
    EXPECT_EQ(dos_open("MISSING"), -1);
    EXPECT_EQ(error_number, 2);
    EXPECT_EQ(dos_open("NOWHERE\\KOB.CFG"), -1);
    EXPECT_EQ(error_number, 2);
    char byte;
    EXPECT_EQ(dos_read(999, &byte, 1), -1);
    EXPECT_EQ(error_number, 6);
    EXPECT_EQ(dos_close(999), -1);
    EXPECT_EQ(error_number, 6);
}

TEST_F(DosFiles, ReplacingAFileKeepsTheOldOneUntilTheNewOneIsWhole) {
    write_file("KOB.CFG", text_bytes("old"));
    fs::permissions("KOB.CFG",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    int16_t handle = dos_create_replacement("KOB.CFG");
    ASSERT_GE(handle, 0);
    ASSERT_EQ(dos_write(handle, "new", 3), 3);
    ASSERT_EQ(dos_commit(handle), 0);
    // Whole on disk, yet unnamed: a kill now would leave nothing behind.
    EXPECT_EQ(read_file("KOB.CFG"), text_bytes("old"));
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"KOB.CFG"});
    ASSERT_EQ(dos_replace(handle), 0);
    EXPECT_EQ(read_file("KOB.CFG"), text_bytes("new"));
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"KOB.CFG"});
    EXPECT_EQ(mode_of("KOB.CFG"),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Discarded: the old file as it was, nothing left beside it.
    ASSERT_GE(handle = dos_create_replacement("KOB.CFG"), 0);
    ASSERT_EQ(dos_write(handle, "newer", 5), 5);
    ASSERT_EQ(dos_discard(handle), 0);
    EXPECT_EQ(read_file("KOB.CFG"), text_bytes("new"));
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"KOB.CFG"});
}

// Given the entry a search found, a replacement begins only on that very file: one rewritten,
// swapped for another under the name, or gone since is left as it is, and nothing is made.
TEST_F(DosFiles, AReplacementGivenAnEntryBeginsOnlyOnThatVeryFile) {
    struct Change {
        const char* name;
        void (*make)();
    };
    const Change changes[] = {
        {"rewritten longer", [] { write_file("KOB.CFG", text_bytes("longer")); }},
        {"swapped",
         [] {
             write_file("OTHER", text_bytes("new"));
             fs::rename("OTHER", "KOB.CFG");
         }},
        {"gone", [] { fs::remove("KOB.CFG"); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        write_file("KOB.CFG", text_bytes("old"));
        DosFindBlock entry{};
        ASSERT_EQ(dos_find_first("KOB.CFG", FIND_ATTRIBUTES, &entry), 0);
        change.make();
        const bool there = fs::exists("KOB.CFG");
        const Bytes before = there ? read_file("KOB.CFG") : Bytes{};
        EXPECT_EQ(dos_create_replacement("KOB.CFG", &entry), -1);
        EXPECT_EQ(dos_last_host_error(), ESTALE);
        EXPECT_EQ(folder_names("."),
                  there ? std::vector<std::string>{"KOB.CFG"} : std::vector<std::string>{});
        if (there) {
            EXPECT_EQ(read_file("KOB.CFG"), before);
        }
    }
    // Unchanged: the replacement goes ahead.
    write_file("KOB.CFG", text_bytes("old"));
    DosFindBlock entry{};
    ASSERT_EQ(dos_find_first("KOB.CFG", FIND_ATTRIBUTES, &entry), 0);
    int16_t handle = dos_create_replacement("KOB.CFG", &entry);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(dos_write(handle, "new", 3), 3);
    ASSERT_EQ(dos_replace(handle), 0);
    EXPECT_EQ(read_file("KOB.CFG"), text_bytes("new"));
}

TEST_F(DosFiles, AReplacedLinkStaysALinkAndItsTargetIsReplaced) {
    fs::create_directory("real");
    write_file("real/kob.cfg", text_bytes("old"));
    fs::create_symlink("real/kob.cfg", "KOB.CFG");
    int16_t handle = dos_create_replacement("KOB.CFG");
    ASSERT_GE(handle, 0);
    ASSERT_EQ(dos_write(handle, "new", 3), 3);
    ASSERT_EQ(dos_replace(handle), 0);
    EXPECT_TRUE(fs::is_symlink("KOB.CFG"));
    EXPECT_EQ(read_file("real/kob.cfg"), text_bytes("new"));
    EXPECT_EQ(folder_names("real"), std::vector<std::string>{"kob.cfg"});

    // A link to nothing has nothing to replace.
    fs::create_symlink("nothing", "DANGLING");
    EXPECT_EQ(dos_create_replacement("DANGLING"), -1);
    EXPECT_EQ(error_number, 5);
}

TEST_F(DosFiles, AReplacementIsRefusedWhereCreatingWouldBe) {
    write_file("KOB.CFG", text_bytes("old"));
    fs::permissions("KOB.CFG", fs::perms::owner_read);
    EXPECT_EQ(dos_create_replacement("KOB.CFG"), -1);
    EXPECT_EQ(error_number, 5);
    fs::create_directory("FOLDER");
    EXPECT_EQ(dos_create_replacement("FOLDER"), -1);
    EXPECT_EQ(error_number, 5);
    fs::create_directory("LOCKED");
    fs::permissions("LOCKED", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(dos_create_replacement("LOCKED\\KOB.CFG"), -1);
    EXPECT_EQ(error_number, 5);
    EXPECT_EQ(folder_names("."), (std::vector<std::string>{"FOLDER", "KOB.CFG", "LOCKED"}));
    EXPECT_EQ(read_file("KOB.CFG"), text_bytes("old"));

    // Without an old file the new one gets the mode of any new file.
    mode_t mask = umask(027);
    int16_t handle = dos_create_replacement("NEW.CFG");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(dos_replace(handle), 0);
    umask(mask);
    EXPECT_EQ(mode_of("NEW.CFG"),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A short write injected as a full disk would make one: the count tells, no failure.
TEST_F(DosFiles, AShortWriteTakesOnlyWhatItMovedWithoutAFailure) {
    int16_t handle = dos_create_replacement("KOB.CFG");
    ASSERT_GE(handle, 0);
    dos_inject_fault({DosService::write, 1, 0, 2});
    EXPECT_EQ(dos_write(handle, "abcd", 4), 2);
    EXPECT_EQ(error_number, 0);
    EXPECT_EQ(dos_replace(handle), 0);
    EXPECT_EQ(read_file("KOB.CFG"), text_bytes("ab"));
}

// A file opened for reading takes no writes.
TEST_F(DosFiles, AFileOpenedForReadingRefusesWrites) {
    write_file("KOB.CFG", text_bytes("old"));
    int16_t handle = dos_open("KOB.CFG");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(dos_write(handle, "new", 3), -1);
    EXPECT_EQ(error_number, 5);
    dos_close(handle);
    EXPECT_EQ(read_file("KOB.CFG"), text_bytes("old"));
}

} // namespace
