#include "platform/dos_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

#include "platform/dos_errors.h"
#include "platform/dos_names.h"
#include "platform/file_replace.h"

namespace {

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

bool no_write_bits(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A handle for fd, or -1 with the handle closed when fd does not fit.
int16_t handle_of(int fd) {
    if (fd > INT16_MAX) {
        close(fd);
        return dos_fail_code(DOS_TOO_MANY_OPEN_FILES);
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
    return !last_found.host.empty() && last_found.dos_path == dos_path
               ? last_found.host
               : dos_resolved_path(dos_path);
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
        return dos_fail_code(DOS_ACCESS_DENIED);
    return error != 0 ? dos_fail(error) : 0;
}

// Ends a replacement's handle with the outcome of its last step.
int16_t end_replacement(int16_t handle, int error) {
    replacements.erase(handle);
    return replacement_result(error);
}

// The search passes over an entry on its own finding: the host gave no reason.
int16_t passed_over() {
    dos_set_host_error(0);
    return DOS_NO_MORE_FILES;
}

} // namespace

int16_t dos_find_first(const char* path, uint8_t attributes, DosFindBlock* found) {
    if (std::optional<DosFault> fault = begin_call(DosService::find_first))
        return dos_code_of(fault->host_error);
    last_found = LastFound{};
    DosResolved r = dos_resolve(path);
    // The search knows only a missing name and a missing or unreadable folder; the host's reason
    // (a name too long, a file taken for a folder, a loop of links) is kept for messages.
    if (!r.exists) {
        dos_set_host_error(r.error);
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
        return dos_fail(fault->host_error);
    if (found != nullptr && last_found.dos_path == path && last_found.identity == found->identity) {
        int fd = open(last_found.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && identity_of(st) == found->identity)
            return read_ahead(handle_of(fd));
        if (fd >= 0) // no longer the file that was found: opened afresh below
            close(fd);
    }
    DosResolved r = dos_resolve(path);
    if (!r.exists)
        return dos_fail(r.error);
    if (!S_ISREG(r.st.st_mode))
        return dos_fail_code(DOS_ACCESS_DENIED);
    int fd = open(r.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return dos_fail(errno);
    if (!keep_if_regular(fd))
        return dos_fail_code(DOS_ACCESS_DENIED);
    return read_ahead(handle_of(fd));
}

int16_t dos_read(int16_t handle, void* buffer, uint16_t count) {
    std::optional<DosFault> fault = begin_call(DosService::read);
    if (fault && fault->host_error != 0)
        return dos_fail(fault->host_error);
    if (fault && fault->transfer < count)
        count = fault->transfer;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (handle == ahead.handle) {
        ssize_t n = read_held(handle, bytes, count);
        return n < 0 ? dos_fail(errno) : static_cast<int16_t>(n);
    }
    uint16_t done = 0;
    while (done < count) {
        ssize_t n = read(handle, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return dos_fail(errno);
        if (n == 0)
            break;
        done = static_cast<uint16_t>(done + n);
    }
    return static_cast<int16_t>(done);
}

int16_t dos_write(int16_t handle, const void* buffer, uint16_t count) {
    std::optional<DosFault> fault = begin_call(DosService::write);
    if (fault && fault->host_error != 0)
        return dos_fail(fault->host_error);
    if (fault && fault->transfer < count)
        count = fault->transfer;
    FileReplacement* r = replacement_of(handle);
    if (r == nullptr) // a file opened for reading
        return dos_fail_code(DOS_ACCESS_DENIED);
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
        return dos_fail(fault->host_error);
    if (result != 0)
        return dos_fail(errno);
    return 0;
}

int16_t dos_create_replacement(const char* path, const DosFindBlock* found) {
    if (std::optional<DosFault> fault = begin_call(DosService::create_replacement))
        return dos_fail(fault->host_error);
    FileReplacement r;
    if (int error = replacement_begin(r, found_or_host_path(path).c_str()))
        return replacement_result(error);
    // Checked on the file opened, not on a second look at its name.
    if (found != nullptr && (r.old_file < 0 || identity_of(r.old) != found->identity)) {
        replacement_abandon(r);
        return dos_fail(ESTALE);
    }
    if (r.folder > INT16_MAX) {
        replacement_abandon(r);
        return dos_fail_code(DOS_TOO_MANY_OPEN_FILES);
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
        r == nullptr ? dos_fail_code(DOS_INVALID_HANDLE)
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
        return dos_fail(fault->host_error);
    if (r != nullptr)
        return replacement_result(replacement_commit(*r));
    if (fsync(handle) != 0)
        return dos_fail(errno);
    return 0;
}

int16_t dos_replace(int16_t handle) {
    std::optional<DosFault> fault = begin_call(DosService::replace);
    FileReplacement* r = replacement_of(handle);
    if (r == nullptr)
        return dos_fail_code(DOS_INVALID_HANDLE);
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
        return dos_fail_code(DOS_INVALID_HANDLE);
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

void dos_use_host_names(bool on) {
    dos_names_use_host(on);
    last_found = LastFound{};
}

std::string dos_host_path(const char* path) {
    return found_or_host_path(path);
}
