#include "platform/dos_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <map>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "platform/file_replace.h"
#include "program/errors.h"

namespace {

// How a host failure reads as a DOS code: what a DOS would have reported for the same trouble.
// Anything not listed is a failing device.
struct HostError {
    int host;
    int16_t dos;
};
constexpr HostError HOST_ERRORS[] = {
    {ENOENT, DOS_FILE_NOT_FOUND},       {ENOTDIR, DOS_PATH_NOT_FOUND},
    {ENAMETOOLONG, DOS_PATH_NOT_FOUND}, {ELOOP, DOS_PATH_NOT_FOUND},
    {EMFILE, DOS_TOO_MANY_OPEN_FILES},  {ENFILE, DOS_TOO_MANY_OPEN_FILES},
    {EACCES, DOS_ACCESS_DENIED},        {EPERM, DOS_ACCESS_DENIED},
    {EROFS, DOS_ACCESS_DENIED},         {EISDIR, DOS_ACCESS_DENIED},
    {ETXTBSY, DOS_ACCESS_DENIED},       {EBUSY, DOS_ACCESS_DENIED},
    {EBADF, DOS_INVALID_HANDLE},        {EIO, DOS_CRITICAL_ERROR},
    {ENOSPC, DOS_CRITICAL_ERROR},       {EDQUOT, DOS_CRITICAL_ERROR},
    {ENXIO, DOS_CRITICAL_ERROR},        {ENODEV, DOS_CRITICAL_ERROR},
};

int16_t dos_code_of(int host_error) {
    for (const HostError& e : HOST_ERRORS)
        if (e.host == host_error)
            return e.dos;
    return DOS_CRITICAL_ERROR;
}

// The error number a program sees for a DOS code, as the C library of a DOS compiler gives it.
struct DosTranslation {
    int16_t dos;
    int16_t number;
};
constexpr DosTranslation DOS_TRANSLATIONS[] = {
    {2, 2}, {3, 2}, {18, 2}, {4, 4}, {5, 5}, {12, 5}, {32, 5}, {33, 5}, {6, 6}, {83, 40},
};

// The host's own reason for the last failure, for messages outside the emulated PC.
int last_host_error = 0;

// A failure of the service's own finding: the host reported none.
int16_t fail_dos(int16_t dos) {
    last_host_error = 0;
    error_number = 40;
    for (const DosTranslation& t : DOS_TRANSLATIONS)
        if (t.dos == dos)
            error_number = t.number;
    return -1;
}

int16_t fail(int host_error) {
    fail_dos(dos_code_of(host_error));
    last_host_error = host_error;
    return -1;
}

// --- Service counts and injected faults ---

std::array<int, DOS_SERVICE_COUNT> calls{};
std::vector<DosFault> faults;

// Counts the call; the fault planned for it, if any.
std::optional<DosFault> begin_call(DosService service) {
    ++calls[static_cast<int>(service)];
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->service == service && --it->call == 0) {
            DosFault fired = *it;
            faults.erase(it);
            return fired;
        }
    }
    return std::nullopt;
}

// --- DOS paths on the host ---

char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool same_blind(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return i == a.size() && b[i] == '\0';
}

int folder_scans = 0;

// The name in folder that equals name case-blind, the first in byte order; none when no name does.
std::optional<std::string> blind_match(const std::string& folder, const std::string& name) {
    ++folder_scans;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir)) {
        if (same_blind(name, entry->d_name) && (!best || *best > entry->d_name))
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

// Whether paths are the host's own names, taken as given.
bool host_names = false;

// What a case-blind scan of a folder found, kept while the folder is unchanged: a PATH folder is
// scanned once a run however often it is searched. The folder is known by its device, inode and
// modification time. A scan in the same clock tick as the folder's last change is not kept, as a
// change in that tick would leave the time as it is.
struct BlindScan {
    dev_t device;
    ino_t inode;
    timespec modified;
    std::string name;
    std::optional<std::string> match;
};
constexpr size_t BLIND_SCANS_KEPT = 16;
std::vector<BlindScan> blind_scans;

// A folder of many names (/usr/bin) is cheaper to ask for each spelling of a short name than to
// read whole: a look-up of a missing name costs about what reading two names does. The folder's
// size in bytes tells roughly how many names it holds; one block says nothing, so it is read.
constexpr int MAX_PROBED_LETTERS = 8;
constexpr off_t BYTES_PER_NAME = 16;

int letters_in(const std::string& name) {
    int letters = 0;
    for (char c : name)
        letters += fold(c) >= 'a' && fold(c) <= 'z';
    return letters;
}

bool probe_pays(const struct stat& folder, const std::string& name) {
    int letters = letters_in(name);
    return letters <= MAX_PROBED_LETTERS && folder.st_size > 4096 &&
           (off_t{2} << letters) < folder.st_size / BYTES_PER_NAME;
}

// The same answer as blind_match, from a look-up of every spelling: the first in byte order
// that the folder holds, whatever it is.
std::optional<std::string> probe_spellings(const std::string& folder, const std::string& name) {
    ++folder_scans;
    std::vector<size_t> at;
    for (size_t i = 0; i < name.size(); ++i)
        if (fold(name[i]) >= 'a' && fold(name[i]) <= 'z')
            at.push_back(i);
    int dir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return std::nullopt;
    std::optional<std::string> best;
    std::string spelling = name;
    for (unsigned mask = 0; mask < (1u << at.size()); ++mask) {
        for (size_t k = 0; k < at.size(); ++k) {
            char lower = fold(name[at[k]]);
            spelling[at[k]] = (mask >> k & 1) != 0 ? static_cast<char>(lower - 32) : lower;
        }
        struct stat st;
        if ((!best || spelling < *best) &&
            fstatat(dir, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            best = spelling;
    }
    close(dir);
    return best;
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::optional<std::string> kept_blind_match(const std::string& folder, const struct stat& info,
                                            const std::string& name) {
    for (const BlindScan& scan : blind_scans)
        if (scan.device == info.st_dev && scan.inode == info.st_ino &&
            same_time(scan.modified, info.st_mtim) && scan.name == name)
            return scan.match;
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now); // the clock that file times come from
    std::optional<std::string> match =
        probe_pays(info, name) ? probe_spellings(folder, name) : blind_match(folder, name);
    if (before(info.st_mtim, now) && blind_scans.size() < BLIND_SCANS_KEPT)
        blind_scans.push_back({info.st_dev, info.st_ino, info.st_mtim, name, match});
    return match;
}

// The host form of a DOS path, as spelled: no drive, '/' for '\'.
std::string spelled_host_path(const char* dos_path) {
    std::string path(dos_path);
    if (path.size() >= 2 && path[1] == ':' && fold(path[0]) >= 'a' && fold(path[0]) <= 'z')
        path.erase(0, 2);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Each component that does not exist as spelled matched case-blind, one folder after another.
std::string matched_host_path(const std::string& path) {
    std::string result;
    size_t start = 0;
    if (!path.empty() && path[0] == '/') {
        result.push_back('/');
        start = 1;
    }
    while (start <= path.size()) {
        size_t stop = path.find('/', start);
        if (stop == std::string::npos)
            stop = path.size();
        std::string component = path.substr(start, stop - start);
        if (!component.empty()) {
            std::string exact = result + component;
            struct stat st;
            if (lstat(exact.c_str(), &st) != 0 && errno == ENOENT) {
                if (std::optional<std::string> found = blind_match(result, component))
                    exact = result + *found;
            }
            result = exact;
            if (stop < path.size())
                result += '/';
        }
        start = stop + 1;
    }
    return result;
}

// Where a DOS path leads on the host, and what stat says of it there.
struct Resolved {
    std::string host;
    bool exists; // st holds the file (links followed)
    int error;   // else the errno of the failed stat
    bool folder_exists;
    struct stat st;
};

std::string folder_of(const std::string& host) {
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// The exact spelling is tried first; only a missing name sends the search into its folder, and
// only a missing folder into the folders above it.
Resolved resolve(const char* dos_path) {
    Resolved r{
        host_names ? std::string(dos_path) : spelled_host_path(dos_path), false, 0, false, {}};
    if (stat(r.host.c_str(), &r.st) == 0) {
        r.exists = true;
        return r;
    }
    r.error = errno;
    if (r.error != ENOENT || host_names) {
        struct stat folder;
        r.folder_exists = r.error == ENOENT && stat(folder_of(r.host).c_str(), &folder) == 0;
        return r;
    }
    size_t slash = r.host.find_last_of('/');
    std::string folder = folder_of(r.host);
    std::string name = slash == std::string::npos ? r.host : r.host.substr(slash + 1);
    struct stat folder_info;
    if (!name.empty() && stat(folder.c_str(), &folder_info) == 0 && S_ISDIR(folder_info.st_mode)) {
        r.folder_exists = true;
        std::optional<std::string> match = kept_blind_match(folder, folder_info, name);
        if (!match || *match == name)
            return r;
        r.host = slash == std::string::npos ? *match : r.host.substr(0, slash + 1) + *match;
    } else {
        r.host = matched_host_path(r.host);
        struct stat again;
        r.folder_exists = stat(folder_of(r.host).c_str(), &again) == 0;
    }
    r.exists = stat(r.host.c_str(), &r.st) == 0;
    r.error = r.exists ? 0 : errno;
    return r;
}

// The host path of a DOS path: no drive, '/' for '\', each missing component matched case-blind.
std::string host_path(const char* dos_path) {
    return resolve(dos_path).host;
}

bool no_write_bits(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A handle for fd, or -1 with the handle closed when fd does not fit.
int16_t handle_of(int fd) {
    if (fd > INT16_MAX) {
        close(fd);
        return fail_dos(DOS_TOO_MANY_OPEN_FILES);
    }
    return static_cast<int16_t>(fd);
}

// Checks that fd, opened without blocking, is a regular file. A regular file reads and writes
// alike with or without O_NONBLOCK, so the flag stays.
bool keep_if_regular(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    return true;
}

// Whether a device's file system is FAT, asked once a device. FAT lives only on block devices,
// so a device with major number 0 (tmpfs, overlay, network and FUSE file systems) never is.
bool on_fat(const std::string& host, dev_t device) {
    struct Kind {
        dev_t device;
        bool fat;
    };
    static Kind known[8];
    static size_t known_count = 0;
    if (major(device) == 0)
        return false;
    for (size_t i = 0; i < known_count; ++i)
        if (known[i].device == device)
            return known[i].fat;
    struct statfs fs;
    if (statfs(host.c_str(), &fs) != 0)
        return false;
    bool fat = fs.f_type == MSDOS_SUPER_MAGIC;
    if (known_count < std::size(known))
        known[known_count++] = Kind{device, fat};
    return fat;
}

// The attributes of a regular file: FAT keeps real ones; elsewhere only read-only has a meaning.
uint8_t attributes_of(const std::string& host, const struct stat& st) {
    uint8_t attribute = DOS_ARCHIVE | (no_write_bits(st) ? DOS_READ_ONLY : 0);
    if (!on_fat(host, st.st_dev))
        return attribute;
    int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return attribute;
    uint32_t fat = 0;
    if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0)
        attribute = static_cast<uint8_t>(fat);
    close(fd);
    return attribute;
}

DosFileIdentity identity_of(const struct stat& st) {
    return DosFileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                           static_cast<int64_t>(st.st_size),
                           static_cast<int64_t>(st.st_mtim.tv_sec),
                           static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

// Where the last search that found a file found it on the host, so that opening the entry it
// found needs no second look-up; the open checks that it got that very file.
struct LastFound {
    std::string dos_path;
    std::string host;
    DosFileIdentity identity;
};
LastFound last_found;

// The host path of a DOS path: where the last search found it, when that search was for this
// very path, else resolved afresh.
std::string found_or_host_path(const char* dos_path) {
    return !last_found.host.empty() && last_found.dos_path == dos_path ? last_found.host
                                                                       : host_path(dos_path);
}

// A file opened for reading is taken from the host in reads of READ_AHEAD bytes: a whole
// configuration in one system call, however the program asks for it.
constexpr size_t READ_AHEAD = 8192;
struct ReadAhead {
    int16_t handle = -1; // the file read ahead, -1 none
    size_t size = 0;     // bytes held
    size_t at = 0;       // bytes given out of them
    uint8_t bytes[READ_AHEAD];
};
ReadAhead ahead;

// The handle of a file just opened for reading: read ahead from now on, unless another file
// is being read so (its bytes held must stay its own).
int16_t read_ahead(int16_t handle) {
    if (handle >= 0 && ahead.handle < 0) {
        ahead.handle = handle;
        ahead.size = ahead.at = 0;
    }
    return handle;
}

// Reads as a plain read does (count bytes unless the file ends first), from what is held and
// then from the host, READ_AHEAD bytes at a time. -1 with the host's errno on a failure.
ssize_t read_held(int fd, uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        if (ahead.at == ahead.size) {
            ssize_t n = read(fd, ahead.bytes, READ_AHEAD);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            ahead.size = static_cast<size_t>(n);
            ahead.at = 0;
        }
        size_t take = std::min(count - done, ahead.size - ahead.at);
        std::memcpy(bytes + done, ahead.bytes + ahead.at, take);
        ahead.at += take;
        done += take;
    }
    return static_cast<ssize_t>(done);
}

// The replacements in progress, by handle.
std::map<int16_t, FileReplacement> replacements;

FileReplacement* replacement_of(int16_t handle) {
    auto it = replacements.find(handle);
    return it == replacements.end() ? nullptr : &it->second;
}

// The outcome of a step of a replacement: 0, or -1 with the failure recorded.
int16_t replacement_result(int error) {
    if (error == REPLACE_REFUSED)
        return fail_dos(DOS_ACCESS_DENIED);
    return error != 0 ? fail(error) : 0;
}

// Ends a replacement's handle with the outcome of its last step.
int16_t end_replacement(int16_t handle, int error) {
    replacements.erase(handle);
    return replacement_result(error);
}

// The search passes over an entry on its own finding: the host gave no reason.
int16_t passed_over() {
    last_host_error = 0;
    return DOS_NO_MORE_FILES;
}

} // namespace

int16_t dos_find_first(const char* path, uint8_t attributes, DosFindBlock* found) {
    if (std::optional<DosFault> fault = begin_call(DosService::find_first))
        return dos_code_of(fault->host_error);
    last_found = LastFound{};
    Resolved r = resolve(path);
    // The search knows only a missing name and a missing or unreadable folder; the host's reason
    // (a name too long, a file taken for a folder, a loop of links) is kept for messages.
    if (!r.exists) {
        last_host_error = r.error;
        return r.error == ENOENT && r.folder_exists ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
    }
    if (!S_ISREG(r.st.st_mode))
        return passed_over();
    uint8_t attribute = attributes_of(r.host, r.st);
    if (attribute & (DOS_HIDDEN | DOS_SYSTEM) & ~attributes)
        return passed_over();
    found->attribute = attribute;
    found->size = r.st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(r.st.st_size);
    found->identity = identity_of(r.st);
    last_found = LastFound{path, r.host, found->identity};
    return 0;
}

int16_t dos_open(const char* path, const DosFindBlock* found) {
    if (std::optional<DosFault> fault = begin_call(DosService::open))
        return fail(fault->host_error);
    if (found != nullptr && last_found.dos_path == path && last_found.identity == found->identity) {
        int fd = open(last_found.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && identity_of(st) == found->identity)
            return read_ahead(handle_of(fd));
        if (fd >= 0) // no longer the file that was found: opened afresh below
            close(fd);
    }
    Resolved r = resolve(path);
    if (!r.exists)
        return fail(r.error);
    if (!S_ISREG(r.st.st_mode))
        return fail_dos(DOS_ACCESS_DENIED);
    int fd = open(r.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    if (!keep_if_regular(fd))
        return fail_dos(DOS_ACCESS_DENIED);
    return read_ahead(handle_of(fd));
}

int16_t dos_read(int16_t handle, void* buffer, uint16_t count) {
    std::optional<DosFault> fault = begin_call(DosService::read);
    if (fault && fault->host_error != 0)
        return fail(fault->host_error);
    if (fault && fault->transfer < count)
        count = fault->transfer;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (handle == ahead.handle) {
        ssize_t n = read_held(handle, bytes, count);
        return n < 0 ? fail(errno) : static_cast<int16_t>(n);
    }
    uint16_t done = 0;
    while (done < count) {
        ssize_t n = read(handle, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            break;
        done = static_cast<uint16_t>(done + n);
    }
    return static_cast<int16_t>(done);
}

int16_t dos_write(int16_t handle, const void* buffer, uint16_t count) {
    std::optional<DosFault> fault = begin_call(DosService::write);
    if (fault && fault->host_error != 0)
        return fail(fault->host_error);
    if (fault && fault->transfer < count)
        count = fault->transfer;
    FileReplacement* r = replacement_of(handle);
    if (r == nullptr) // a file opened for reading
        return fail_dos(DOS_ACCESS_DENIED);
    // The image reaches the disk whole, at the commit.
    replacement_write(*r, buffer, count);
    return static_cast<int16_t>(count);
}

int16_t dos_close(int16_t handle) {
    std::optional<DosFault> fault = begin_call(DosService::close);
    if (handle == ahead.handle)
        ahead.handle = -1;
    int result = close(handle);
    if (fault)
        return fail(fault->host_error);
    if (result != 0)
        return fail(errno);
    return 0;
}

int16_t dos_create_replacement(const char* path, const DosFindBlock* found) {
    if (std::optional<DosFault> fault = begin_call(DosService::create_replacement))
        return fail(fault->host_error);
    FileReplacement r;
    if (int error = replacement_begin(r, found_or_host_path(path).c_str()))
        return replacement_result(error);
    // Checked on the file opened, not on a second look at its name.
    if (found != nullptr && (r.old_file < 0 || identity_of(r.old) != found->identity)) {
        replacement_abandon(r);
        return fail(ESTALE);
    }
    if (r.folder > INT16_MAX) {
        replacement_abandon(r);
        return fail_dos(DOS_TOO_MANY_OPEN_FILES);
    }
    const auto handle = static_cast<int16_t>(r.folder);
    replacements[handle] = std::move(r);
    return handle;
}

bool dos_handle_identity(int16_t handle, DosFileIdentity* identity) {
    struct stat st;
    if (FileReplacement* r = replacement_of(handle)) {
        if (r->old_file < 0)
            return false;
        st = r->old;
    } else if (fstat(handle, &st) != 0) {
        return false;
    }
    *identity = identity_of(st);
    return true;
}

int16_t dos_keep_backup(int16_t handle, bool* kept, bool required) {
    std::optional<DosFault> fault = begin_call(DosService::keep_backup);
    FileReplacement* r = replacement_of(handle);
    bool backup_kept = false;
    const int16_t result =
        r == nullptr
            ? fail_dos(DOS_INVALID_HANDLE)
            : replacement_result(fault ? fault->host_error
                                       : replacement_keep_backup(*r, backup_kept, required));
    if (kept != nullptr)
        *kept = backup_kept;
    return result;
}

int16_t dos_commit(int16_t handle) {
    std::optional<DosFault> fault = begin_call(DosService::commit);
    FileReplacement* r = replacement_of(handle);
    if (fault)
        return fail(fault->host_error);
    if (r != nullptr)
        return replacement_result(replacement_commit(*r));
    if (fsync(handle) != 0)
        return fail(errno);
    return 0;
}

int16_t dos_replace(int16_t handle) {
    std::optional<DosFault> fault = begin_call(DosService::replace);
    FileReplacement* r = replacement_of(handle);
    if (r == nullptr)
        return fail_dos(DOS_INVALID_HANDLE);
    if (fault) {
        replacement_abandon(*r);
        return end_replacement(handle, fault->host_error);
    }
    return end_replacement(handle, replacement_finish(*r));
}

int16_t dos_discard(int16_t handle) {
    std::optional<DosFault> fault = begin_call(DosService::discard);
    FileReplacement* r = replacement_of(handle);
    if (r == nullptr)
        return fail_dos(DOS_INVALID_HANDLE);
    replacement_abandon(*r);
    return end_replacement(handle, fault ? fault->host_error : 0);
}

int dos_calls(DosService service) {
    return calls[static_cast<int>(service)];
}

void dos_reset_calls() {
    calls.fill(0);
}

void dos_inject_fault(DosFault fault) {
    faults.push_back(fault);
}

void dos_clear_faults() {
    faults.clear();
}

int dos_folder_scans() {
    return folder_scans;
}

int dos_last_host_error() {
    return last_host_error;
}

void dos_clear_host_error() {
    last_host_error = 0;
}

void dos_use_host_names(bool on) {
    host_names = on;
    last_found = LastFound{};
}

std::string dos_host_path(const char* path) {
    return found_or_host_path(path);
}
