// Giving a file new contents without ever losing it. The new image goes to a fresh file (unnamed
// where the file system allows) that takes the old one's place in one rename, with the old one's
// owner, mode and extended attributes. Where that cannot keep what the old file is (several hard
// links, a file mounted on its own, an owner or attribute the user may not give, a folder that
// takes no new file, a name too long for a temporary name beside it) the old file is rewritten
// in place instead: new bytes over the old, cut to length, synced, and its old bytes put back on
// any failure. A fresh file that the disk cannot make (full, over quota, failing) fails the
// save instead: the only good copy is not written over. Terminating signals wait while either
// is under way.
//
// Paths are host paths. Symbolic links are followed by the kernel only. In a shared sticky folder
// (such as /tmp) a link or a file that another user made there is refused, and so is a file with
// several hard links, as anyone may have linked it there. Every step acts on the objects opened
// and checked at the start, never on a name looked up again.
//
// Failures are errno values, 0 for success, or REPLACE_REFUSED where this unit's own rules refuse
// what the host would allow.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

constexpr int REPLACE_REFUSED = -1;

struct FileReplacement {
    int folder = -1;            // the folder of the path as given
    int target_folder = -1;     // the folder that holds the file written; -1: rewrite in place
    int old_file = -1;          // the file checked, open for reading and writing; -1: a new file
    struct stat old {};         // what the old file was when it was checked
    std::string name;           // the file's name in target_folder
    std::string given_name;     // the last component of the path as given
    int fresh = -1;             // the new image's file
    std::string fresh_name;     // its name while it has one
    bool in_place = false;      // the old file is rewritten where it is
    bool takes_name = false;    // a backup's: what the name holds (a link) goes, unopened
    bool committed = false;     // the new image is whole on disk, ready to take the old one's place
    int copy_of = -1;           // for a copy: the file whose owner, mode and attributes it takes
    struct stat original {};    // what that file is
    std::vector<uint8_t> image; // every byte written, in order
    bool held = false;          // terminating signals are held
    sigset_t mask_before{};     // the signal mask to go back to
    bool raised_xfsz = false;   // the save's own write met the file size limit
    bool raised_pipe = false;   // the save's own write met a broken pipe
};

// Opens and checks the file that path names (or its folder, for a new file). 0, the host's
// reason, or REPLACE_REFUSED for a file without any write bit, a link or file planted in a shared
// folder, a link that leads nowhere, something that is not a regular file, or a new file in a
// folder without any write bit.
int replacement_begin(FileReplacement& r, const char* path);
// Adds bytes to the new image; nothing reaches the disk before replacement_commit.
void replacement_write(FileReplacement& r, const void* bytes, size_t count);
// Holds the terminating signals and makes the new image whole on disk beside the old file (or
// decides on a rewrite in place). On failure nothing is left of it and the old file is as it was.
int replacement_commit(FileReplacement& r);
// Puts the new image in the old file's place (committing first if need be), syncs the folder,
// closes everything and lets held signals act. On failure the old file is as it was, but for a
// folder that fails to sync once the new file has its name: the new bytes are in place then,
// but the failure is reported, as they may not survive a crash.
int replacement_finish(FileReplacement& r);
// Drops the new image, leaves the old file as it was, closes everything, lets held signals act.
void replacement_abandon(FileReplacement& r);

// Keeps the old file's bytes beside the path as given, under its backup name, by a replacement of
// its own. The backup takes the name's place and never goes through it: a link there (to
// anything, or to nothing) gives way and what it leads to stays; an older backup is replaced,
// never written into, so that its other hard links keep it. A name that may not be replaced
// (a file without write bits or that the user may not write, anything but a file or a link,
// another user's name or a file of several names in a shared folder, a folder the user may not
// write) is passed over, unless the backup is required: then the host's nearest reason for it
// fails the save. The backup has the old file's owner, mode and attributes, or else is readable
// by its owner alone. 0 when there is no old file or the name was passed over, else the host's
// reason; kept tells whether the old bytes now stand under the backup name.
int replacement_keep_backup(FileReplacement& r, bool& kept, bool required);
// The backup's name for a file name: BAK in place of its extension, in the extension's case
// ("KOB.CFG" gives "KOB.BAK", "kob.cfg" "kob.bak"); appended to a name without one or with BAK.
std::string backup_name(const std::string& name);
