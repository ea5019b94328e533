// Saving KOB.CFG as a hostile local user would try to break it: other users' files and links,
// files swapped while the save runs, hard links, attributes, mounts, a full disk, a file size
// limit, signals in the middle of a save, and a damaged file saved over.
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "config_file/config_io.h"
#include "platform/dos_files.h"
#include "platform/file_replace.h"
#include "program/errors.h"
#include "support/config_files.h"

namespace fs = std::filesystem;

namespace {

using SafeSave = FileTest;

// Users that own nothing on this machine: the other user of each case.
constexpr uid_t SOMEONE = 54321;
constexpr uid_t SOMEONE_ELSE = 54322;

bool can_be_other_users() {
    return geteuid() == 0 && getpwuid(SOMEONE) == nullptr && getpwuid(SOMEONE_ELSE) == nullptr;
}

#define NEEDS_OTHER_USERS()                                                                        \
    if (!can_be_other_users())                                                                     \
    GTEST_SKIP() << "needs root: acts as the unused uids 54321 and 54322"

// Runs body in a child process (as uid, when given one) and returns its wait status.
int in_child(const std::function<int()>& body, uid_t uid = static_cast<uid_t>(-1)) {
    pid_t pid = fork();
    if (pid == 0) {
        if (uid != static_cast<uid_t>(-1) &&
            (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The exit code of a child that saved current_config: the save's error number.
int save_in_child(uid_t uid = static_cast<uid_t>(-1)) {
    int status = in_child([] { return static_cast<int>(save_config()); }, uid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void own(const fs::path& path, uid_t uid) {
    ASSERT_EQ(lchown(path.c_str(), uid, uid), 0) << path;
}

struct stat stat_of(const fs::path& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// The new image of the record a save writes: the bindings sorted.
Bytes saved_image(ConfigRecord record) {
    std::qsort(record.bindings, record.binding_count, KEY_BINDING_SIZE, compare_bindings);
    return config_image(record);
}

const Bytes OLD = config_image(record_with_bindings(20));

// Loads the file the program would find here, as a run does, then saves the defaults over it;
// without backup_required as --restore --force does.
int16_t save_defaults_after_load(bool backup_required = true) {
    ConfigRecord record{};
    load_config(&record);
    current_config = DEFAULT_CONFIG;
    config_require_backup(backup_required);
    const int16_t result = save_config();
    config_require_backup(true);
    return result;
}

// A file the running user may not write is refused, whoever owns the folder: the save must not
// take its place by a rename that the folder alone would allow.
TEST_F(SafeSave, AFileTheUserMayNotWriteIsRefusedWhoeverOwnsTheFolder) {
    NEEDS_OTHER_USERS();
    fs::permissions(dir.path(), fs::perms(0755));
    struct FolderCase {
        const char* what;
        uid_t owner;
        fs::perms mode;
    };
    const FolderCase folders[] = {
        {"the user's own folder", SOMEONE, fs::perms(0755)},
        {"a folder open to all", SOMEONE_ELSE, fs::perms(0777)},
        {"a shared sticky folder", 0, fs::perms(01777)},
    };
    for (const FolderCase& c : folders) {
        SCOPED_TRACE(c.what);
        fs::create_directory(c.what);
        write_file(fs::path(c.what) / "KOB.CFG", OLD);
        fs::permissions(fs::path(c.what) / "KOB.CFG", fs::perms(0644));
        own(fs::path(c.what) / "KOB.CFG", SOMEONE_ELSE);
        own(c.what, c.owner);
        fs::permissions(c.what, c.mode);
        fs::current_path(c.what);
        current_config = DEFAULT_CONFIG;
        EXPECT_EQ(save_in_child(SOMEONE), 5);
        EXPECT_EQ(read_file("KOB.CFG"), OLD);
        EXPECT_EQ(stat_of("KOB.CFG").st_uid, SOMEONE_ELSE);
        EXPECT_EQ(folder_names("."), std::vector<std::string>{"KOB.CFG"});
        fs::current_path(dir.path());
    }
    // A file the user may write but does not own is rewritten in place, in a folder of the
    // user's (no fresh file may be given its owner) and in one the user may not write (no fresh
    // file may be made): its owner stays.
    for (uid_t folder_owner : {SOMEONE, SOMEONE_ELSE}) {
        SCOPED_TRACE(folder_owner == SOMEONE ? "the user's folder" : "another user's folder");
        fs::create_directory("group");
        write_file("group/KOB.CFG", OLD);
        fs::permissions("group/KOB.CFG", fs::perms(0666));
        own("group/KOB.CFG", SOMEONE_ELSE);
        own("group", folder_owner);
        const ino_t inode = stat_of("group/KOB.CFG").st_ino;
        fs::current_path("group");
        current_config = DEFAULT_CONFIG;
        EXPECT_EQ(save_in_child(SOMEONE), 0);
        EXPECT_EQ(read_file("KOB.CFG"), saved_image(DEFAULT_CONFIG));
        EXPECT_EQ(stat_of("KOB.CFG").st_uid, SOMEONE_ELSE);
        EXPECT_EQ(stat_of("KOB.CFG").st_ino, inode);
        fs::current_path(dir.path());
        fs::remove_all("group");
    }
}

// A folder the user may write and search but not read cannot be opened to sync its names: the
// save there still succeeds. Root reads every folder, so it saves there as another user.
TEST_F(SafeSave, AFolderTheUserMayNotReadIsSavedIn) {
    const bool root = geteuid() == 0;
    if (root)
        NEEDS_OTHER_USERS();
    const uid_t user = root ? SOMEONE : static_cast<uid_t>(-1);
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory("unread");
    write_file("unread/KOB.CFG", OLD);
    if (root) {
        own("unread/KOB.CFG", SOMEONE);
        own("unread", SOMEONE);
    }
    fs::permissions("unread", fs::perms(0300));
    fs::current_path("unread");
    current_config = DEFAULT_CONFIG;
    EXPECT_EQ(save_in_child(user), 0);
    fs::current_path(dir.path());
    fs::permissions("unread", fs::perms(0700));
    EXPECT_EQ(read_file("unread/KOB.CFG"), saved_image(DEFAULT_CONFIG));
    EXPECT_EQ(folder_names("unread"), std::vector<std::string>{"KOB.CFG"});
}

// Another user's link in a shared sticky folder is refused, whatever the system's own rule for
// such links says; the running user's and the folder owner's are followed, by the kernel.
TEST_F(SafeSave, ALinkPlantedInASharedFolderIsRefused) {
    NEEDS_OTHER_USERS();
    fs::permissions(dir.path(), fs::perms(0755));
    write_file("victim", OLD);
    struct LinkCase {
        const char* what;
        uid_t folder_owner;
        fs::perms folder_mode;
        uid_t link_owner;
        bool followed;
    };
    const LinkCase cases[] = {
        {"another user's link", 0, fs::perms(01777), SOMEONE, false},
        {"another user's link, folder of a third", SOMEONE_ELSE, fs::perms(01777), SOMEONE, false},
        {"the running user's own link", SOMEONE_ELSE, fs::perms(01777), 0, true},
        {"the folder owner's link", SOMEONE, fs::perms(01777), SOMEONE, true},
        {"a folder that is not sticky", 0, fs::perms(0777), SOMEONE, true},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("victim", OLD);
        fs::create_directory(c.what);
        fs::create_symlink(dir.path() / "victim", fs::path(c.what) / "KOB.CFG");
        own(fs::path(c.what) / "KOB.CFG", c.link_owner);
        own(c.what, c.folder_owner);
        fs::permissions(c.what, c.folder_mode);
        fs::current_path(c.what);
        current_config = DEFAULT_CONFIG;
        EXPECT_EQ(save_config(), c.followed ? 0 : 5);
        EXPECT_TRUE(fs::is_symlink("KOB.CFG"));
        EXPECT_EQ(read_file(dir.path() / "victim"), c.followed ? saved_image(DEFAULT_CONFIG) : OLD);
        EXPECT_EQ(folder_names("."), std::vector<std::string>{"KOB.CFG"});
        fs::current_path(dir.path());
    }
}

// In a shared sticky folder a file is taken over only from the running user or the folder's
// owner, and never one with another name: anyone may have linked it there, to a file anywhere.
// A backup name planted so fails the menus' save; without the backup required it is passed over,
// untouched, and the damaged file is saved over.
TEST_F(SafeSave, AFilePlantedInASharedFolderIsRefused) {
    NEEDS_OTHER_USERS();
    fs::permissions(dir.path(), fs::perms(0755));
    const Bytes damaged(100, 'd');
    struct PlantedCase {
        const char* what;
        const char* name; // the name planted; KOB.BAK beside a damaged KOB.CFG
        uid_t folder_owner;
        fs::perms folder_mode;
        uid_t owner;
        bool hard_link; // to the file outside
        bool saved;
    };
    const PlantedCase cases[] = {
        {"another user's file", "KOB.CFG", 0, fs::perms(01777), SOMEONE, false, false},
        {"a hard link to a file of ours", "KOB.CFG", 0, fs::perms(01777), 0, true, false},
        {"a hard link, the folder owner's", "KOB.CFG", SOMEONE, fs::perms(01777), SOMEONE, true,
         false},
        {"another user's backup", "KOB.BAK", 0, fs::perms(01777), SOMEONE, false, true},
        {"a backup hard-linked to a file of ours", "KOB.BAK", 0, fs::perms(01777), 0, true, true},
        {"the running user's own file", "KOB.CFG", SOMEONE, fs::perms(01777), 0, false, true},
        {"the folder owner's file", "KOB.CFG", SOMEONE, fs::perms(01777), SOMEONE, false, true},
        {"another user's file, not sticky", "KOB.CFG", 0, fs::perms(0777), SOMEONE, false, true},
        {"a hard link, not sticky", "KOB.CFG", 0, fs::perms(0777), 0, true, true},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("outside", OLD);
        fs::create_directory("case");
        const fs::path planted = fs::path("case") / c.name;
        const bool backup = std::strcmp(c.name, "KOB.BAK") == 0;
        if (backup)
            write_file("case/KOB.CFG", damaged);
        if (c.hard_link)
            fs::create_hard_link("outside", planted);
        else
            write_file(planted, OLD);
        fs::permissions(planted, fs::perms(0666));
        own(planted, c.owner);
        own("case", c.folder_owner);
        fs::permissions("case", c.folder_mode);
        const Bytes before = read_file("case/KOB.CFG");
        fs::current_path("case");
        if (backup) { // the menus' save refuses to lose the damaged bytes
            EXPECT_EQ(save_defaults_after_load(), 5);
            EXPECT_EQ(config_last_backup(), BackupOutcome::not_kept);
            EXPECT_EQ(read_file("KOB.CFG"), before);
        }
        EXPECT_EQ(save_defaults_after_load(!backup), c.saved ? 0 : 5);
        fs::current_path(dir.path());
        EXPECT_EQ(read_file("case/KOB.CFG"), c.saved ? saved_image(DEFAULT_CONFIG) : before);
        if (backup) {
            EXPECT_EQ(read_file(planted), OLD);
        }
        EXPECT_EQ(stat_of(planted).st_uid, c.owner);
        // Only where a hard link is trusted does the other name see the new contents.
        EXPECT_EQ(read_file("outside"),
                  c.saved && c.hard_link && !backup ? saved_image(DEFAULT_CONFIG) : OLD);
        fs::remove_all("case");
    }
}

// The file loaded is another user's, in a shared folder; before the save that user puts a link
// to a file of ours in its place. The save refuses it.
TEST_F(SafeSave, AFileSwappedForALinkAfterTheLoadIsNotFollowed) {
    NEEDS_OTHER_USERS();
    write_file("victim", OLD);
    fs::create_directory("shared");
    fs::permissions("shared", fs::perms(01777));
    write_file("shared/KOB.CFG", config_image(DEFAULT_CONFIG));
    fs::permissions("shared/KOB.CFG", fs::perms(0666));
    own("shared/KOB.CFG", SOMEONE);
    fs::current_path("shared");
    ConfigRecord record{};
    ASSERT_EQ(load_config(&record), &record);
    fs::remove("KOB.CFG");
    fs::create_symlink(dir.path() / "victim", "KOB.CFG");
    own("KOB.CFG", SOMEONE);
    current_config = record;
    EXPECT_EQ(save_config(), 5);
    fs::current_path(dir.path());
    EXPECT_EQ(read_file("victim"), OLD);
}

// Swapped while the save runs, after the checks: both ways of writing act on the file that was
// checked, never on what the name now leads to.
TEST_F(SafeSave, AFileSwappedForALinkDuringTheSaveIsNotFollowed) {
    for (bool hard_linked : {false, true}) {
        SCOPED_TRACE(hard_linked ? "rewritten in place" : "replaced");
        write_file("victim", OLD);
        write_file("KOB.CFG", OLD);
        if (hard_linked)
            fs::create_hard_link("KOB.CFG", "OTHER");
        int16_t handle = dos_create_replacement("KOB.CFG");
        ASSERT_GE(handle, 0);
        fs::rename("KOB.CFG", "MOVED");
        fs::create_symlink("victim", "KOB.CFG");
        ASSERT_EQ(dos_write(handle, "new", 3), 3);
        ASSERT_EQ(dos_commit(handle), 0);
        ASSERT_EQ(dos_replace(handle), 0);
        EXPECT_EQ(read_file("victim"), OLD);
        if (hard_linked) {
            EXPECT_EQ(read_file("OTHER"), text_bytes("new"));
            EXPECT_EQ(read_file("MOVED"), text_bytes("new"));
        } else {
            EXPECT_FALSE(fs::is_symlink("KOB.CFG"));
            EXPECT_EQ(read_file("KOB.CFG"), text_bytes("new"));
        }
        for (const char* name : {"KOB.CFG", "OTHER", "MOVED", "victim"})
            fs::remove(name);
    }
}

// A new file whose name was taken during the save: what took it was never checked, so it stays.
TEST_F(SafeSave, ANameTakenDuringTheSaveOfANewFileIsLeftAlone) {
    int16_t handle = dos_create_replacement("KOB.CFG");
    ASSERT_GE(handle, 0);
    write_file("KOB.CFG", OLD);
    ASSERT_EQ(dos_write(handle, "new", 3), 3);
    ASSERT_EQ(dos_commit(handle), 0);
    EXPECT_NE(dos_replace(handle), 0);
    EXPECT_EQ(read_file("KOB.CFG"), OLD);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// Where the fresh file cannot take the old one's place and keep what it is, the old file is
// rewritten in place: the same file (inode) with the new bytes, every name seeing them.
TEST_F(SafeSave, TheOldFileIsRewrittenInPlaceWhereAReplaceCannotKeepIt) {
    const std::string long_name(NAME_MAX - 3, 'L');
    struct InPlaceCase {
        const char* what;
        std::function<void()> set_up;
        std::string name;
    };
    const InPlaceCase cases[] = {
        {"hard links", [] { fs::create_hard_link("KOB.CFG", "OTHER.CFG"); }, "KOB.CFG"},
        {"a folder without write bits", [] { fs::permissions(".", fs::perms(0555)); }, "KOB.CFG"},
        {"a name too long for a temporary name", [] {}, long_name},
    };
    for (const InPlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory("case");
        fs::current_path("case");
        write_file(c.name, Bytes(5000, 'o')); // longer than the new image: cut to its length
        c.set_up();
        const ino_t inode = stat_of(c.name).st_ino;
        int16_t handle = dos_create_replacement(c.name.c_str());
        ASSERT_GE(handle, 0);
        ASSERT_EQ(dos_write(handle, "new", 3), 3);
        ASSERT_EQ(dos_commit(handle), 0);
        ASSERT_EQ(dos_replace(handle), 0);
        EXPECT_EQ(read_file(c.name), text_bytes("new"));
        EXPECT_EQ(stat_of(c.name).st_ino, inode);
        if (fs::exists("OTHER.CFG")) {
            EXPECT_EQ(read_file("OTHER.CFG"), text_bytes("new"));
        }
        fs::permissions(".", fs::perms(0755));
        fs::current_path(dir.path());
        fs::remove_all("case");
    }
}

TEST_F(SafeSave, AFileMountedOnItsOwnIsRewrittenInPlace) {
    write_file("outside", OLD);
    write_file("KOB.CFG", Bytes{});
    if (geteuid() != 0 || mount("outside", "KOB.CFG", nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "needs root: bind-mounts a file";
    current_config = DEFAULT_CONFIG;
    const int16_t result = save_config();
    const std::vector<std::string> names = folder_names(".");
    umount("KOB.CFG");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file("outside"), saved_image(DEFAULT_CONFIG));
    EXPECT_EQ(names, (std::vector<std::string>{"KOB.CFG", "outside"}));
}

// A replaced file keeps its mode, its extended attributes and its ACL; a hard-linked one is
// rewritten in place, so that every name sees the new configuration.
TEST_F(SafeSave, LinksAttributesAndAclsAreKept) {
    write_file("KOB.CFG", OLD);
    fs::permissions("KOB.CFG", fs::perms(0640));
    if (setxattr("KOB.CFG", "user.origin", "editor", 6, 0) != 0)
        GTEST_SKIP() << "no user attributes here";
    const bool acl = std::system("setfacl -m u:54321:rw KOB.CFG 2>/dev/null") == 0;
    char acl_before[256];
    const ssize_t acl_size =
        acl ? getxattr("KOB.CFG", "system.posix_acl_access", acl_before, sizeof acl_before) : 0;
    const mode_t mode = stat_of("KOB.CFG").st_mode;
    current_config = DEFAULT_CONFIG;
    ASSERT_EQ(save_config(), 0);
    EXPECT_EQ(read_file("KOB.CFG"), saved_image(DEFAULT_CONFIG));
    char value[16] = {};
    EXPECT_EQ(getxattr("KOB.CFG", "user.origin", value, sizeof value), 6);
    EXPECT_STREQ(value, "editor");
    EXPECT_EQ(stat_of("KOB.CFG").st_mode, mode);
    if (acl) {
        char acl_after[256];
        ASSERT_EQ(getxattr("KOB.CFG", "system.posix_acl_access", acl_after, sizeof acl_after),
                  acl_size);
        EXPECT_EQ(std::memcmp(acl_before, acl_after, static_cast<size_t>(acl_size)), 0);
    }
    // A folder's default ACL adds nothing to a file that had none.
    fs::create_directory("inherits");
    write_file("inherits/KOB.CFG", OLD);
    fs::permissions("inherits/KOB.CFG", fs::perms(0600));
    if (std::system("setfacl -d -m u:54321:rwx inherits 2>/dev/null") == 0) {
        fs::current_path("inherits");
        EXPECT_EQ(save_config(), 0);
        EXPECT_LT(getxattr("KOB.CFG", "system.posix_acl_access", nullptr, 0), 0);
        EXPECT_EQ(stat_of("KOB.CFG").st_mode & 07777, 0600u);
        fs::current_path(dir.path());
    }

    // A folder that gives its group to new files leaves the group of a replaced one as it was.
    if (geteuid() == 0) {
        fs::create_directory("grouped");
        ASSERT_EQ(chown("grouped", 0, SOMEONE_ELSE), 0);
        fs::permissions("grouped", fs::perms(02775));
        write_file("grouped/KOB.CFG", OLD);
        ASSERT_EQ(chown("grouped/KOB.CFG", 0, 0), 0);
        fs::current_path("grouped");
        EXPECT_EQ(save_config(), 0);
        EXPECT_EQ(stat_of("KOB.CFG").st_gid, 0u);
        fs::current_path(dir.path());
    }

    fs::create_hard_link("KOB.CFG", "SECOND.CFG");
    current_config = record_with_bindings(60);
    ASSERT_EQ(save_config(), 0);
    EXPECT_EQ(read_file("SECOND.CFG"), saved_image(record_with_bindings(60)));
    EXPECT_EQ(stat_of("KOB.CFG").st_nlink, 2u);
}

// A tiny file system, filled: the fresh file finds no room, nor does the old file to grow in
// place; either way the old file keeps what it had, nothing is left beside it, and the reason
// is the real one. (A partial write put back is shown under a file size limit below.) A disk
// without a free inode takes no fresh file: that fails the save too, and the old file, the only
// good copy, is not rewritten in place although its page would hold the new bytes.
TEST_F(SafeSave, AFullDiskLeavesTheOldFileAndTellsWhy) {
    struct DiskCase {
        const char* what;
        Bytes old;
        fs::perms folder_mode;
        const char* options;
        bool filled;
    };
    const DiskCase cases[] = {
        {"replaced", OLD, fs::perms(0755), "size=16k", true},
        // An empty file holds no page of the disk yet.
        {"in place", Bytes{}, fs::perms(0555), "size=16k", true},
        // The root folder and KOB.CFG take both inodes.
        {"no inode for a fresh file", OLD, fs::perms(0755), "size=16k,nr_inodes=2", false},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory("disk");
        if (!mount_tiny_disk("disk", c.options))
            GTEST_SKIP() << "needs root: mounts a tiny tmpfs";
        write_file("disk/KOB.CFG", c.old);
        if (c.filled)
            fill_disk("disk");
        fs::permissions("disk", c.folder_mode);
        fs::current_path("disk");
        current_config = record_with_bindings(512);
        const int16_t result = save_config();
        const int reason = dos_last_host_error();
        const Bytes after = read_file("KOB.CFG");
        const std::vector<std::string> names = folder_names(".");
        fs::current_path(dir.path());
        umount("disk");
        fs::remove("disk");
        EXPECT_EQ(result, 40);
        EXPECT_EQ(reason, ENOSPC);
        EXPECT_EQ(after, c.old);
        const std::vector<std::string> expected = {"FILLER", "KOB.CFG"};
        EXPECT_EQ(names, c.filled ? expected : std::vector<std::string>{"KOB.CFG"});
    }
}

// A file size limit makes the save's own write fail: the save fails with that reason, and the
// signal the limit raises does not end the program.
TEST_F(SafeSave, AFileSizeLimitFailsTheSaveAndLetsTheProgramLive) {
    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in place" : "replaced");
        write_file("KOB.CFG", OLD);
        if (in_place)
            fs::create_hard_link("KOB.CFG", "OTHER.CFG");
        current_config = record_with_bindings(512);
        int status = in_child([] {
            const rlimit limit{1024, 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            int16_t result = save_config();
            return result == 40 && dos_last_host_error() == EFBIG ? 0 : 1;
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit code") << " "
            << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
        EXPECT_EQ(read_file("KOB.CFG"), OLD);
        fs::remove("OTHER.CFG");
    }
}

// A terminating signal that arrives while the save puts the new file in place waits until it is
// done (or undone), then acts; nothing is left beside the file.
TEST_F(SafeSave, TerminatingSignalsWaitForTheSaveToEnd) {
    const std::vector<int> signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM};
    for (int s : signals) {
        for (bool completes : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(s)) + (completes ? ", saved" : ", dropped"));
            write_file("KOB.CFG", OLD);
            int status = in_child([s, completes] {
                const rlimit no_core{0, 0};
                setrlimit(RLIMIT_CORE, &no_core);
                int16_t handle = dos_create_replacement("KOB.CFG");
                dos_write(handle, "new", 3);
                dos_commit(handle);
                raise(s);
                if (completes)
                    dos_replace(handle);
                else
                    dos_discard(handle);
                return 0; // not reached: the signal acts once the save is over
            });
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s);
            EXPECT_EQ(read_file("KOB.CFG"), completes ? text_bytes("new") : OLD);
            EXPECT_EQ(folder_names("."), std::vector<std::string>{"KOB.CFG"});
        }
    }
}

// A file that could not be loaded keeps its bytes as KOB.BAK beside it before the defaults are
// saved over it; a file that loaded whole gets no backup.
TEST_F(SafeSave, ADamagedFileIsKeptAsABackup) {
    Bytes too_many = config_image(record_with_bindings(20));
    const int16_t count = 600;
    std::memcpy(too_many.data() + 344, &count, sizeof count);
    Bytes unsigned_file = OLD;
    unsigned_file.back() = 'X';
    struct DamageCase {
        const char* what;
        Bytes bytes;
    };
    const DamageCase cases[] = {
        {"short", Bytes(OLD.begin(), OLD.begin() + 100)},
        {"wrong signature", unsigned_file},
        {"more bindings than a record holds", too_many},
        {"empty", Bytes{}},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("KOB.CFG", c.bytes);
        fs::permissions("KOB.CFG", fs::perms(0600));
        write_file("KOB.BAK", text_bytes("an older backup"));
        ConfigRecord record{};
        EXPECT_EQ(load_config(&record), nullptr);
        current_config = DEFAULT_CONFIG;
        EXPECT_EQ(save_config(), 0);
        EXPECT_EQ(read_file("KOB.CFG"), saved_image(DEFAULT_CONFIG));
        EXPECT_EQ(read_file("KOB.BAK"), c.bytes);
        fs::remove("KOB.BAK");
    }
    // A new backup may be read by those who could read the file, no one else.
    write_file("KOB.CFG", unsigned_file);
    fs::permissions("KOB.CFG", fs::perms(0600));
    ConfigRecord record{};
    load_config(&record);
    EXPECT_EQ(save_config(), 0);
    EXPECT_EQ(stat_of("KOB.BAK").st_mode & 0777, 0600u);

    // An older backup open to all, and another user's where there are other users, passes
    // nothing on: the new one is the file's, as the file is.
    write_file("KOB.CFG", unsigned_file);
    fs::permissions("KOB.CFG", fs::perms(0640));
    fs::permissions("KOB.BAK", fs::perms(0666));
    if (can_be_other_users())
        own("KOB.BAK", SOMEONE);
    const bool attributes = setxattr("KOB.BAK", "user.older", "backup", 6, 0) == 0 &&
                            setxattr("KOB.CFG", "user.origin", "editor", 6, 0) == 0;
    load_config(&record);
    EXPECT_EQ(save_config(), 0);
    EXPECT_EQ(read_file("KOB.BAK"), unsigned_file);
    EXPECT_EQ(stat_of("KOB.BAK").st_mode & 0777, 0640u);
    EXPECT_EQ(stat_of("KOB.BAK").st_uid, geteuid());
    if (attributes) {
        EXPECT_LT(getxattr("KOB.BAK", "user.older", nullptr, 0), 0);
        EXPECT_EQ(getxattr("KOB.BAK", "user.origin", nullptr, 0), 6);
    }
    // An older backup with another name is replaced, not written into: that name keeps it.
    fs::create_hard_link("KOB.BAK", "OLDER.BAK");
    write_file("KOB.CFG", Bytes(OLD.begin(), OLD.begin() + 100));
    load_config(&record);
    EXPECT_EQ(save_config(), 0);
    EXPECT_EQ(read_file("KOB.BAK"), Bytes(OLD.begin(), OLD.begin() + 100));
    EXPECT_EQ(read_file("OLDER.BAK"), unsigned_file);
    fs::remove("KOB.BAK");
    fs::remove("OLDER.BAK");

    // Loaded whole, or no file at all: no backup.
    EXPECT_EQ(load_config(&record), &record);
    EXPECT_EQ(save_config(), 0);
    fs::remove("KOB.CFG");
    load_config(&record);
    EXPECT_EQ(save_config(), 0);
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"KOB.CFG"});
}

// The backup takes its name's place and is never written through a link: a link there, whether
// it leads to a file, to the damaged file itself or nowhere, gives way to the backup, and what it
// led to stays. A name that may not be replaced fails the save, which leaves everything as it
// was; where the backup is not required (--restore --force) it is passed over and the save goes
// on.
TEST_F(SafeSave, TheBackupNeverGoesThroughALinkAndStopsTheSaveOnlyWhereRequired) {
    const Bytes damaged(100, 'd');
    const Bytes older = text_bytes("an older backup");
    struct BackupCase {
        const char* what;
        std::function<void()> set_up; // in the folder, beside a damaged KOB.CFG
        bool kept;                    // KOB.BAK is a file with the damaged bytes afterwards
    };
    const BackupCase cases[] = {
        {"a link to a file elsewhere", [] { fs::create_symlink("../elsewhere", "KOB.BAK"); }, true},
        {"a link that leads nowhere", [] { fs::create_symlink("../nowhere", "KOB.BAK"); }, true},
        {"a link to the damaged file", [] { fs::create_symlink("KOB.CFG", "KOB.BAK"); }, true},
        {"a hard link to the damaged file", [] { fs::create_hard_link("KOB.CFG", "KOB.BAK"); },
         true},
        {"a read-only older backup",
         [&] {
             write_file("KOB.BAK", older);
             fs::permissions("KOB.BAK", fs::perms(0444));
         },
         false},
        {"a folder", [] { fs::create_directory("KOB.BAK"); }, false},
    };
    for (const BackupCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("elsewhere", OLD);
        fs::create_directory("case");
        fs::current_path("case");
        write_file("KOB.CFG", damaged);
        c.set_up();
        const bool was_link = fs::is_symlink("KOB.BAK");
        if (!c.kept) {
            EXPECT_EQ(save_defaults_after_load(), 5);
            EXPECT_EQ(config_last_backup(), BackupOutcome::not_kept);
            EXPECT_EQ(read_file("KOB.CFG"), damaged);
        }
        EXPECT_EQ(save_defaults_after_load(c.kept), 0);
        EXPECT_EQ(read_file("KOB.CFG"), saved_image(DEFAULT_CONFIG));
        if (c.kept) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("KOB.BAK")));
            EXPECT_EQ(read_file("KOB.BAK"), damaged);
        } else if (fs::is_regular_file("KOB.BAK")) {
            EXPECT_EQ(read_file("KOB.BAK"), older);
        }
        fs::current_path(dir.path());
        EXPECT_EQ(read_file("elsewhere"), OLD);
        EXPECT_EQ(folder_names("."), (std::vector<std::string>{"case", "elsewhere"}));
        EXPECT_EQ(fs::is_directory("case/KOB.BAK"),
                  !c.kept && !was_link && std::string(c.what) == "a folder");
        fs::permissions("case", fs::perms(0755));
        fs::remove_all("case");
    }
}

// Other users' names are passed over too: an older backup the user may not write, a folder the
// user may not write (the file itself rewritten in place), another user's link planted as
// KOB.BAK in a shared folder. The menus' save fails; without the backup required it goes on, and
// what was there stays, and so does its target.
TEST_F(SafeSave, ABackupNameOfAnotherUserIsPassedOver) {
    NEEDS_OTHER_USERS();
    fs::permissions(dir.path(), fs::perms(0755));
    const Bytes damaged(100, 'd');
    write_file("victim", OLD);
    struct OtherCase {
        const char* what;
        uid_t folder_owner;
        fs::perms folder_mode;
        bool link; // KOB.BAK another user's link to victim, else another user's file
    };
    const OtherCase cases[] = {
        {"another user's older backup", SOMEONE, fs::perms(0755), false},
        {"a folder the user may not write", SOMEONE_ELSE, fs::perms(0755), false},
        {"another user's link in a shared folder", 0, fs::perms(01777), true},
    };
    for (const OtherCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory("case");
        write_file("case/KOB.CFG", damaged);
        fs::permissions("case/KOB.CFG", fs::perms(0666));
        if (c.link)
            fs::create_symlink(dir.path() / "victim", "case/KOB.BAK");
        else
            write_file("case/KOB.BAK", OLD);
        own("case/KOB.BAK", SOMEONE_ELSE);
        own("case", c.folder_owner);
        fs::permissions("case", c.folder_mode);
        fs::current_path("case");
        const int required =
            in_child([] { return static_cast<int>(save_defaults_after_load()); }, SOMEONE);
        EXPECT_TRUE(WIFEXITED(required) && WEXITSTATUS(required) == 5) << required;
        EXPECT_EQ(read_file("KOB.CFG"), damaged);
        const int status =
            in_child([] { return static_cast<int>(save_defaults_after_load(false)); }, SOMEONE);
        fs::current_path(dir.path());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(read_file("case/KOB.CFG"), saved_image(DEFAULT_CONFIG));
        EXPECT_EQ(fs::is_symlink("case/KOB.BAK"), c.link);
        EXPECT_EQ(stat_of("case/KOB.BAK").st_uid, SOMEONE_ELSE);
        EXPECT_EQ(read_file("case/KOB.BAK"), OLD);
        EXPECT_EQ(read_file("victim"), OLD);
        EXPECT_EQ(folder_names("case"), (std::vector<std::string>{"KOB.BAK", "KOB.CFG"}));
        fs::remove_all("case");
    }
}

TEST(BackupName, TakesBakForTheExtensionInItsCase) {
    const std::pair<const char*, const char*> names[] = {
        {"KOB.CFG", "KOB.BAK"},       {"kob.cfg", "kob.bak"},  {"Kob.Cfg", "Kob.bak"},
        {"settings", "settings.bak"}, {"KOBRC", "KOBRC.BAK"},  {".kobcfg", ".kobcfg.bak"},
        {"KOB.BAK", "KOB.BAK.BAK"},   {"a.b.conf", "a.b.bak"}, {"x.", "x.BAK"},
    };
    for (auto [name, backup] : names)
        EXPECT_EQ(backup_name(name), backup) << name;
}

} // namespace
