#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Every signal whose default action ends the process and that something outside may send. The
// synchronous ones (a fault, an abort) cannot wait and are left alone.
constexpr int HELD_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE,
                                SIGALRM, SIGUSR1, SIGUSR2,   SIGXCPU, SIGXFSZ,
                                SIGIO,   SIGPWR,  SIGVTALRM, SIGPROF, SIGSTKFLT};

// An old file is read whole to be put back or kept; a configuration is a few kilobytes.
constexpr off_t MAX_OLD_SIZE = 16 << 20;
constexpr char TEMP_LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int TEMP_SUFFIX = 7; // ".XXXXXX"
constexpr int TEMP_TRIES = 100;
constexpr char ACCESS_ACL[] = "system.posix_acl_access";

void hold_signals(FileReplacement& r) {
    if (r.held)
        return;
    sigset_t set;
    sigemptyset(&set);
    for (int s : HELD_SIGNALS)
        sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &r.mask_before);
    r.held = true;
}

// A file size limit or a broken pipe met by the save's own writes makes a failed save, not the
// end of the program: the signal those writes raised is taken back before the others act.
void release_signals(FileReplacement& r) {
    if (!r.held)
        return;
    if (r.raised_xfsz || r.raised_pipe) {
        sigset_t own;
        sigemptyset(&own);
        if (r.raised_xfsz)
            sigaddset(&own, SIGXFSZ);
        if (r.raised_pipe)
            sigaddset(&own, SIGPIPE);
        const timespec now{};
        while (sigtimedwait(&own, nullptr, &now) > 0 || errno == EINTR) {
        }
    }
    r.held = false;
    r.raised_xfsz = r.raised_pipe = false;
    sigprocmask(SIG_SETMASK, &r.mask_before, nullptr);
}

void close_fd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

bool no_write_bits(mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A folder where anyone may add a name but only its owner remove it, such as /tmp.
bool shared_folder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// Whether a name in a shared folder may be trusted: it was made by the running user or by the
// folder's owner, whatever the system's own rules for such folders say.
bool trusted_owner(const struct stat& folder, uid_t owner) {
    return owner == geteuid() || owner == folder.st_uid;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A folder to work in. One that may be searched but not read still serves for everything but the
// sync of its names.
int open_folder(int at, const char* path) {
    int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

void split(const std::string& path, std::string& folder, std::string& name) {
    size_t slash = path.find_last_of('/');
    // Assigned from path itself: g++ 12 at -O2 and above warns falsely (-Wrestrict) on = ".".
    if (slash == std::string::npos) {
        folder.assign(1, '.');
        name = path;
    } else {
        folder.assign(path, 0, slash == 0 ? 1 : slash);
        name.assign(path, slash + 1);
    }
}

// Writes all of bytes at offset, noting a signal the write itself raised. 0 or errno.
int write_all(FileReplacement& r, int fd, const uint8_t* bytes, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = pwrite(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.raised_xfsz |= errno == EFBIG;
            r.raised_pipe |= errno == EPIPE;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// The old file's bytes, read whole from the object checked. 0 or errno.
int read_old(const FileReplacement& r, std::vector<uint8_t>& bytes) {
    struct stat now;
    if (fstat(r.old_file, &now) != 0)
        return errno;
    if (now.st_size > MAX_OLD_SIZE)
        return EFBIG;
    bytes.resize(static_cast<size_t>(now.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n =
            pread(r.old_file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return 0;
}

// New bytes over the old ones without cutting the file first, so that a failure at any step
// can put the old ones back; then cut to the new length and synced. Returns the first failure.
int rewrite_in_place(FileReplacement& r) {
    std::vector<uint8_t> old_bytes;
    if (int error = read_old(r, old_bytes))
        return error;
    const auto old_size = static_cast<off_t>(old_bytes.size());
    const auto new_size = static_cast<off_t>(r.image.size());
    int error = write_all(r, r.old_file, r.image.data(), r.image.size(), 0);
    if (error == 0 && new_size < old_size && ftruncate(r.old_file, new_size) != 0)
        error = errno;
    if (error == 0 && fsync(r.old_file) != 0)
        error = errno;
    if (error != 0) {
        write_all(r, r.old_file, old_bytes.data(), old_bytes.size(), 0);
        [[maybe_unused]] int ignored = ftruncate(r.old_file, old_size);
        fsync(r.old_file);
    }
    return error;
}

std::string temp_name(const std::string& name) {
    uint8_t noise[TEMP_SUFFIX - 1];
    if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
        static uint64_t calls = 0;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t seed =
            static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32) ^ ++calls;
        for (uint8_t& n : noise) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            n = static_cast<uint8_t>(seed >> 56);
        }
    }
    std::string result = name + '.';
    for (uint8_t n : noise)
        result += TEMP_LETTERS[n % (sizeof TEMP_LETTERS - 1)];
    return result;
}

// Gives the unnamed fresh file a name of its own beside the old one. 0 or errno.
int link_fresh(FileReplacement& r, const std::string& name) {
    const std::string proc = "/proc/self/fd/" + std::to_string(r.fresh);
    if (linkat(AT_FDCWD, proc.c_str(), r.target_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT) // no /proc: only a privileged link by the descriptor itself works then
        return errno;
    return linkat(r.fresh, "", r.target_folder, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int link_fresh_under_temp_name(FileReplacement& r) {
    for (int i = 0; i < TEMP_TRIES; ++i) {
        std::string name = temp_name(r.name);
        int error = link_fresh(r, name);
        if (error == 0)
            r.fresh_name = name;
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// The fresh file: unnamed where the file system allows, so that nothing is left if the program
// dies; elsewhere under a new name of its own beside the old one. Its mode is the new file's (an
// old file's is given later), so that nobody else can open it meanwhile. 0 or errno.
int create_fresh(FileReplacement& r) {
    const mode_t mode = r.old_file < 0 && r.copy_of < 0 ? 0666 : 0600;
    r.fresh = openat(r.target_folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (r.fresh >= 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return errno;
    for (int i = 0; i < TEMP_TRIES; ++i) {
        std::string name = temp_name(r.name);
        r.fresh = openat(r.target_folder, name.c_str(),
                         O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
        if (r.fresh >= 0) {
            r.fresh_name = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// The names of a file's extended attributes, NUL-separated. 0 or errno.
int attribute_names(int fd, std::vector<char>& names) {
    for (;;) {
        ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? 0 : errno;
        names.resize(static_cast<size_t>(size));
        if (size == 0)
            return 0;
        size = flistxattr(fd, names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<size_t>(size));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

// Gives the fresh file everything the file from has (what st tells of it): owner and group first
// (a change of owner clears the set-id bits; a folder may have given another group), extended
// attributes with ACLs, then the mode. 0, or the errno of the first that cannot be given.
int give_attributes(FileReplacement& r, int from, const struct stat& st) {
    if (fchown(r.fresh, st.st_uid, st.st_gid) != 0)
        return errno;
    std::vector<char> names;
    if (int error = attribute_names(from, names))
        return error;
    bool has_acl = false;
    std::vector<char> value;
    for (size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
        const char* name = &names[at];
        has_acl |= std::strcmp(name, ACCESS_ACL) == 0;
        ssize_t size = fgetxattr(from, name, nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(static_cast<size_t>(size));
        size = fgetxattr(from, name, value.data(), value.size());
        if (size < 0 || fsetxattr(r.fresh, name, value.data(), static_cast<size_t>(size), 0) != 0)
            return errno;
    }
    // A folder's default ACL must not add to a file that had none.
    if (!has_acl && fremovexattr(r.fresh, ACCESS_ACL) != 0 && errno != ENODATA && errno != ENOTSUP)
        return errno;
    return fchmod(r.fresh, st.st_mode & 07777) == 0 ? 0 : errno;
}

// Whether a failure to make the fresh file, or to give it what the old one is, says that the
// user may not have such a file here (a folder the user may not write, a file mounted on its own
// in a read-only folder, an owner or attribute the user may not give, a name the file system
// finds too long), so that only a rewrite in place can serve. A full disk, a quota or a failing
// device says nothing of the kind: the save fails, and the old file, the only good copy, is not
// written over.
bool refused_here(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG ||
           error == ENOTSUP;
}

// What the fresh file takes from the file it replaces, or from the file it is a copy of. 0 or
// errno.
int give_what_it_is(FileReplacement& r) {
    if (r.copy_of >= 0) {
        // Where the copy cannot be all that the file is, it is at least no one's to read but the
        // file's owner or the running user.
        if (give_attributes(r, r.copy_of, r.original) == 0)
            return 0;
        return fchmod(r.fresh, r.original.st_mode & 0600) == 0 ? 0 : errno;
    }
    return r.old_file < 0 ? 0 : give_attributes(r, r.old_file, r.old);
}

void drop_fresh(FileReplacement& r) {
    if (!r.fresh_name.empty())
        unlinkat(r.target_folder, r.fresh_name.c_str(), 0);
    r.fresh_name.clear();
    close_fd(r.fresh);
}

void close_all(FileReplacement& r) {
    close_fd(r.fresh);
    close_fd(r.old_file);
    if (r.target_folder != r.folder)
        close_fd(r.target_folder);
    r.target_folder = -1;
    close_fd(r.folder);
    release_signals(r);
}

// Where a link leads, when its target is named in a folder that can be opened: the replace then
// happens in that folder, provided the name there is still the file the kernel opened. Else the
// file is rewritten in place.
void find_link_target(FileReplacement& r) {
    char text[PATH_MAX];
    ssize_t length = readlinkat(r.folder, r.given_name.c_str(), text, sizeof text - 1);
    if (length <= 0)
        return;
    std::string folder;
    std::string name;
    split(std::string(text, static_cast<size_t>(length)), folder, name);
    if (name.empty() || name == "." || name == "..")
        return;
    int fd = open_folder(r.folder, folder.c_str());
    if (fd < 0)
        return;
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        !same_file(st, r.old)) {
        close(fd);
        return;
    }
    r.target_folder = fd;
    r.name = name;
}

// Opens the existing file name of the folder for reading and writing, following a link only
// through the kernel and only where the link may be trusted. 0, ENOENT for no file, or errno.
int open_old(FileReplacement& r, const struct stat& folder, bool& is_link) {
    const char* name = r.given_name.c_str();
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat entry;
        if (fstatat(r.folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        is_link = S_ISLNK(entry.st_mode);
        int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
        if (is_link) {
            // In a folder where anyone may add a name but only its owner remove it, a link is
            // trusted only from the running user or the folder's owner, whatever the system's
            // own rule for such folders says.
            if (shared_folder(folder) && !trusted_owner(folder, entry.st_uid))
                return REPLACE_REFUSED;
            // Nothing is made through a link that leads nowhere, and nothing but a file is opened.
            struct stat target;
            if (fstatat(r.folder, name, &target, 0) != 0)
                return errno == ENOENT ? REPLACE_REFUSED : errno;
            if (!S_ISREG(target.st_mode) || no_write_bits(target.st_mode))
                return REPLACE_REFUSED;
        } else if (S_ISREG(entry.st_mode)) {
            // A read-only file is refused on its own finding, before the host's refusal (which
            // root would not even make) can give a reason of its own.
            if (no_write_bits(entry.st_mode))
                return REPLACE_REFUSED;
            flags |= O_NOFOLLOW;
        } else {
            return S_ISDIR(entry.st_mode) ? EISDIR : REPLACE_REFUSED;
        }
        r.old_file = openat(r.folder, name, flags);
        if (r.old_file < 0 && errno == ELOOP && !is_link)
            continue; // became a link since it was looked at: look again
        if (r.old_file < 0)
            return errno == ENOENT ? REPLACE_REFUSED : errno;
        if (fstat(r.old_file, &r.old) != 0)
            return errno;
        // (O_NONBLOCK means nothing to a regular file: it stays.)
        if (!S_ISREG(r.old.st_mode) || no_write_bits(r.old.st_mode))
            return REPLACE_REFUSED;
        return 0;
    }
    return REPLACE_REFUSED;
}

bool too_long_for_temp_name(const std::string& name) {
    return name.size() + TEMP_SUFFIX > NAME_MAX;
}

// Checks the backup's name in the folder r.folder: an older backup is opened (without following
// anything) only to see that the user may write it; a link is not opened at all. What this unit
// refuses of its own is given as the host's nearest reason, for the message of a backup that
// must be kept.
int begin_backup(FileReplacement& r, const struct stat& folder) {
    r.target_folder = r.folder;
    if (no_write_bits(folder.st_mode))
        return EACCES;
    if (too_long_for_temp_name(r.name))
        return ENAMETOOLONG;
    struct stat entry;
    if (fstatat(r.folder, r.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    const bool is_file = S_ISREG(entry.st_mode);
    if (!is_file && !S_ISLNK(entry.st_mode))
        return S_ISDIR(entry.st_mode) ? EISDIR : EACCES;
    if (shared_folder(folder) &&
        (!trusted_owner(folder, entry.st_uid) || (is_file && entry.st_nlink > 1)))
        return EPERM;
    if (!is_file) {
        r.takes_name = true;
        return 0;
    }
    r.old_file =
        openat(r.folder, r.name.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (r.old_file < 0)
        return errno == ELOOP || errno == ENOENT ? EACCES : errno;
    if (fstat(r.old_file, &r.old) != 0)
        return errno;
    return S_ISREG(r.old.st_mode) && !no_write_bits(r.old.st_mode) ? 0 : EACCES;
}

// Checks the file name in the folder r.folder, which r now owns.
int begin_in(FileReplacement& r, const std::string& name) {
    r.given_name = name;
    if (name.empty() || name == "." || name == "..")
        return REPLACE_REFUSED;
    if (r.folder < 0)
        return errno;
    struct stat folder;
    if (fstat(r.folder, &folder) != 0)
        return errno;
    r.name = r.given_name;
    if (r.copy_of >= 0)
        return begin_backup(r, folder);
    bool is_link = false;
    int error = open_old(r, folder, is_link);
    if (error == ENOENT) {
        // A folder without any write bit takes no new name.
        if (no_write_bits(folder.st_mode))
            return REPLACE_REFUSED;
        r.target_folder = r.folder;
        return 0;
    }
    if (error != 0)
        return error;

    if (!is_link)
        r.target_folder = r.folder;
    else
        find_link_target(r);
    // The folder that holds the file's name, where it is known.
    struct stat holder = folder;
    if (r.target_folder >= 0 && r.target_folder != r.folder && fstat(r.target_folder, &holder) != 0)
        return errno;
    if (r.target_folder >= 0 && shared_folder(holder)) {
        // In a shared folder another user's file is not taken over, and a file with another name
        // is not written: that name may have been linked there by anyone, to a file anywhere.
        if (r.old.st_nlink > 1 || !trusted_owner(holder, r.old.st_uid))
            return REPLACE_REFUSED;
    }
    // Every name of the file must see the new contents (a copy's other names keep the older
    // copy), and a folder without any write bit loses no name.
    const bool locked = r.target_folder >= 0 && no_write_bits(holder.st_mode);
    const bool shares_names = r.old.st_nlink > 1;
    r.in_place = r.target_folder < 0 || shares_names || locked || too_long_for_temp_name(r.name);
    return 0;
}

int begin_or_close(FileReplacement& r, const std::string& name) {
    int error = begin_in(r, name);
    if (error != 0)
        close_all(r);
    return error;
}

} // namespace

int replacement_begin(FileReplacement& r, const char* path) {
    std::string folder;
    std::string name;
    split(path, folder, name);
    // A name that ends in a slash names a folder: the host's reason why no file goes there.
    if (name.empty()) {
        struct stat st;
        if (stat(path, &st) != 0)
            return errno;
        return S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR;
    }
    r.folder = open_folder(AT_FDCWD, folder.c_str());
    return begin_or_close(r, name);
}

void replacement_write(FileReplacement& r, const void* bytes, size_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    r.image.insert(r.image.end(), b, b + count);
}

int replacement_commit(FileReplacement& r) {
    hold_signals(r);
    if (r.committed || r.in_place) {
        r.committed = true;
        return 0;
    }
    int error = create_fresh(r);
    if (error == 0)
        error = give_what_it_is(r);
    if (refused_here(error) && r.old_file >= 0 && r.copy_of < 0) {
        // What the fresh file may not be, the old one stays: it is rewritten in place.
        drop_fresh(r);
        r.in_place = true;
        r.committed = true;
        return 0;
    }
    if (error == 0)
        error = write_all(r, r.fresh, r.image.data(), r.image.size(), 0);
    if (error == 0 && fsync(r.fresh) != 0)
        error = errno;
    if (error != 0) {
        drop_fresh(r);
        return error;
    }
    r.committed = true;
    return 0;
}

// Gives the committed fresh file the old one's name. 0, or errno.
int rename_fresh(FileReplacement& r) {
    int error = 0;
    if (r.fresh_name.empty() && r.old_file < 0 && !r.takes_name) {
        // A new file is linked under its name at once. One that appeared meanwhile was never
        // checked, so it is left as it is and the save fails.
        return link_fresh(r, r.name);
    }
    if (r.fresh_name.empty())
        error = link_fresh_under_temp_name(r);
    if (error == 0 &&
        renameat(r.target_folder, r.fresh_name.c_str(), r.target_folder, r.name.c_str()) != 0)
        error = errno;
    if (error == 0)
        r.fresh_name.clear();
    return error;
}

int replacement_finish(FileReplacement& r) {
    int error = r.committed ? 0 : replacement_commit(r);
    if (error == 0 && !r.in_place) {
        error = rename_fresh(r);
        if ((error == EBUSY || error == EXDEV) && r.old_file >= 0 && r.copy_of < 0) {
            // The old file is mounted on its own: it can only be rewritten where it is.
            drop_fresh(r);
            r.in_place = true;
            error = 0;
        } else if (error == 0 && fsync(r.target_folder) != 0 && errno != EBADF && errno != EINVAL) {
            // The new name must survive a crash too: where the device fails to keep it, the save
            // is not done, though the new bytes are in place. (A folder that could be opened only
            // to be searched, and a file system that syncs no folders, have nothing to report.)
            error = errno;
        }
    }
    if (error == 0 && r.in_place)
        error = rewrite_in_place(r);
    drop_fresh(r);
    close_all(r);
    return error;
}

void replacement_abandon(FileReplacement& r) {
    drop_fresh(r);
    close_all(r);
}

std::string backup_name(const std::string& name) {
    size_t dot = name.find_last_of('.');
    if (dot == 0 || dot == std::string::npos)
        dot = name.size();
    const std::string extension = name.substr(dot == name.size() ? 0 : dot + 1);
    bool lower = false;
    for (char c : extension)
        lower |= c >= 'a' && c <= 'z';
    const char* bak = lower ? "bak" : "BAK";
    std::string result = name.substr(0, dot) + '.' + bak;
    if (strcasecmp(result.c_str(), name.c_str()) == 0)
        result = name + '.' + bak;
    return result;
}

int replacement_keep_backup(FileReplacement& r, bool& kept, bool required) {
    kept = false;
    if (r.old_file < 0)
        return 0;
    FileReplacement backup;
    if (int error = read_old(r, backup.image))
        return error;
    // The backup holds what the file held: it is the file's, as the file is, whatever an older
    // backup was, so that nobody may read it who could not read the file. It is never written
    // into an older backup: one that another name shares keeps that name.
    backup.copy_of = r.old_file;
    backup.original = r.old;
    backup.folder = fcntl(r.folder, F_DUPFD_CLOEXEC, 0);
    int error = begin_or_close(backup, backup_name(r.given_name));
    if (error == 0)
        error = replacement_finish(backup);
    // A name the user may not replace (a mount point among them, or one taken meanwhile) is
    // passed over unless the backup is required; a disk in trouble fails the save.
    const bool passed_over = error == REPLACE_REFUSED || refused_here(error) || error == EBUSY ||
                             error == EXDEV || error == EEXIST || error == EISDIR;
    kept = error == 0;
    return passed_over && !required ? 0 : error;
}
