#include "platform/dos_files.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <map>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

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

int16_t fail_dos(int16_t dos) {
    error_number = 40;
    for (const DosTranslation& t : DOS_TRANSLATIONS)
        if (t.dos == dos)
            error_number = t.number;
    return -1;
}

int16_t fail(int host_error) {
    return fail_dos(dos_code_of(host_error));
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

// The name in folder that equals name case-blind, the first in byte order; none when no name does.
std::optional<std::string> blind_match(const std::string& folder, const std::string& name) {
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

// The host path of a DOS path: no drive, '/' for '\', each missing component matched case-blind.
std::string host_path(const char* dos_path) {
    std::string path(dos_path);
    if (path.size() >= 2 && path[1] == ':' && fold(path[0]) >= 'a' && fold(path[0]) <= 'z')
        path.erase(0, 2);
    for (char& c : path)
        if (c == '\\')
            c = '/';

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

std::string folder_of(const std::string& host) {
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

bool no_write_bits(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Whether the folder of host lacks every write bit, so that it takes no new name and loses none.
bool folder_locked(const std::string& host) {
    struct stat st;
    return stat(folder_of(host).c_str(), &st) == 0 && no_write_bits(st);
}

// A handle for fd, or -1 with the handle closed when fd does not fit.
int16_t handle_of(int fd) {
    if (fd > INT16_MAX) {
        close(fd);
        return fail_dos(DOS_TOO_MANY_OPEN_FILES);
    }
    return static_cast<int16_t>(fd);
}

// Checks that fd, opened without blocking, is a regular file, and makes it blocking again.
bool keep_if_regular(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

// The attributes of a regular file: FAT keeps real ones; elsewhere only read-only has a meaning.
uint8_t attributes_of(const std::string& host, const struct stat& st) {
    uint8_t attribute = DOS_ARCHIVE | (no_write_bits(st) ? DOS_READ_ONLY : 0);
    struct statfs fs;
    if (statfs(host.c_str(), &fs) != 0 || fs.f_type != MSDOS_SUPER_MAGIC)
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

// The fresh files of replacements in progress, by handle.
struct Replacement {
    std::string fresh;
    std::string target;
};
std::map<int16_t, Replacement> replacements;

} // namespace

int16_t dos_find_first(const char* path, uint8_t attributes, DosFindBlock* found) {
    if (std::optional<DosFault> fault = begin_call(DosService::find_first))
        return dos_code_of(fault->host_error);
    std::string host = host_path(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        // The search knows only a missing name and a missing or unreadable folder.
        struct stat folder;
        if (errno == ENOENT && stat(folder_of(host).c_str(), &folder) == 0)
            return DOS_FILE_NOT_FOUND;
        return DOS_PATH_NOT_FOUND;
    }
    if (!S_ISREG(st.st_mode))
        return DOS_NO_MORE_FILES;
    uint8_t attribute = attributes_of(host, st);
    if (attribute & (DOS_HIDDEN | DOS_SYSTEM) & ~attributes)
        return DOS_NO_MORE_FILES;
    found->attribute = attribute;
    found->size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
    return 0;
}

int16_t dos_open(const char* path) {
    if (std::optional<DosFault> fault = begin_call(DosService::open))
        return fail(fault->host_error);
    std::string host = host_path(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail_dos(DOS_ACCESS_DENIED);
    int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    if (!keep_if_regular(fd))
        return fail_dos(DOS_ACCESS_DENIED);
    return handle_of(fd);
}

int16_t dos_create(const char* path) {
    if (std::optional<DosFault> fault = begin_call(DosService::create))
        return fail(fault->host_error);
    std::string host = host_path(path);
    struct stat st;
    if (stat(host.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || no_write_bits(st))
            return fail_dos(DOS_ACCESS_DENIED);
    } else if (errno != ENOENT) {
        return fail(errno);
    } else if (folder_locked(host)) {
        return fail_dos(DOS_ACCESS_DENIED);
    }
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno);
    if (!keep_if_regular(fd))
        return fail_dos(DOS_ACCESS_DENIED);
    if (ftruncate(fd, 0) != 0) {
        int error = errno;
        close(fd);
        return fail(error);
    }
    return handle_of(fd);
}

int16_t dos_read(int16_t handle, void* buffer, uint16_t count) {
    std::optional<DosFault> fault = begin_call(DosService::read);
    if (fault && fault->host_error != 0)
        return fail(fault->host_error);
    if (fault && fault->transfer < count)
        count = fault->transfer;
    auto* bytes = static_cast<uint8_t*>(buffer);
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
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint16_t done = 0;
    while (done < count) {
        ssize_t n = write(handle, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A full disk is no failure to DOS: the count written tells.
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT))
            break;
        if (n < 0)
            return fail(errno);
        done = static_cast<uint16_t>(done + n);
    }
    return static_cast<int16_t>(done);
}

int16_t dos_close(int16_t handle) {
    std::optional<DosFault> fault = begin_call(DosService::close);
    int result = close(handle);
    if (fault)
        return fail(fault->host_error);
    if (result != 0)
        return fail(errno);
    return 0;
}

int16_t dos_delete(const char* path) {
    if (std::optional<DosFault> fault = begin_call(DosService::delete_file))
        return fail(fault->host_error);
    std::string host = host_path(path);
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return fail(errno);
    if (!S_ISLNK(st.st_mode) && (!S_ISREG(st.st_mode) || no_write_bits(st)))
        return fail_dos(DOS_ACCESS_DENIED);
    if (folder_locked(host))
        return fail_dos(DOS_ACCESS_DENIED);
    if (unlink(host.c_str()) != 0)
        return fail(errno);
    return 0;
}

int16_t dos_create_replacement(const char* path) {
    if (std::optional<DosFault> fault = begin_call(DosService::create_replacement))
        return fail(fault->host_error);
    std::string target = host_path(path);
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // The link stays; what it points to is replaced. A dangling link has nothing to replace.
        char* real = realpath(target.c_str(), nullptr);
        if (real == nullptr)
            return fail_dos(DOS_ACCESS_DENIED);
        target = real;
        std::free(real);
    }
    bool existing = stat(target.c_str(), &st) == 0;
    if (!existing && errno != ENOENT)
        return fail(errno);
    if (existing && (!S_ISREG(st.st_mode) || no_write_bits(st)))
        return fail_dos(DOS_ACCESS_DENIED);
    if (folder_locked(target))
        return fail_dos(DOS_ACCESS_DENIED);

    std::string fresh = target + ".XXXXXX";
    int fd = mkstemp(fresh.data());
    if (fd < 0)
        return fail(errno);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (existing) {
        // Owner first: a change of owner clears the set-id bits that the mode then restores.
        if (st.st_uid != geteuid() || st.st_gid != getegid()) {
            [[maybe_unused]] int ignored = fchown(fd, st.st_uid, st.st_gid);
        }
        fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    int16_t handle = handle_of(fd);
    if (handle < 0) {
        unlink(fresh.c_str());
        return handle;
    }
    replacements[handle] = {fresh, target};
    return handle;
}

int16_t dos_commit(int16_t handle) {
    if (std::optional<DosFault> fault = begin_call(DosService::commit))
        return fail(fault->host_error);
    if (fsync(handle) != 0)
        return fail(errno);
    return 0;
}

int16_t dos_replace(int16_t handle) {
    std::optional<DosFault> fault = begin_call(DosService::replace);
    auto it = replacements.find(handle);
    if (it == replacements.end())
        return fail_dos(DOS_INVALID_HANDLE);
    Replacement replacement = it->second;
    replacements.erase(it);

    int error = close(handle) != 0 ? errno : 0;
    if (fault)
        error = fault->host_error;
    if (error == 0 && rename(replacement.fresh.c_str(), replacement.target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(replacement.fresh.c_str());
        return fail(error);
    }
    // The new name itself must survive a crash too.
    int folder = open(folder_of(replacement.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return 0;
}

int16_t dos_discard(int16_t handle) {
    std::optional<DosFault> fault = begin_call(DosService::discard);
    auto it = replacements.find(handle);
    if (it == replacements.end())
        return fail_dos(DOS_INVALID_HANDLE);
    Replacement replacement = it->second;
    replacements.erase(it);
    close(handle);
    int error = unlink(replacement.fresh.c_str()) != 0 ? errno : 0;
    if (fault)
        error = fault->host_error;
    if (error != 0)
        return fail(error);
    return 0;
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
