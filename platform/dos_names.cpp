#include "platform/dos_names.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether paths are the host's own names, taken as given.
bool host_names = false;
int folder_scans = 0;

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

} // namespace

std::string dos_folder_of(const std::string& host) {
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// The exact spelling is tried first; only a missing name sends the search into its folder, and
// only a missing folder into the folders above it.
DosResolved dos_resolve(const char* dos_path) {
    DosResolved r{
        host_names ? std::string(dos_path) : spelled_host_path(dos_path), false, 0, false, {}};
    if (stat(r.host.c_str(), &r.st) == 0) {
        r.exists = true;
        return r;
    }
    r.error = errno;
    if (r.error != ENOENT || host_names) {
        struct stat folder;
        r.folder_exists = r.error == ENOENT && stat(dos_folder_of(r.host).c_str(), &folder) == 0;
        return r;
    }
    size_t slash = r.host.find_last_of('/');
    std::string folder = dos_folder_of(r.host);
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
        r.folder_exists = stat(dos_folder_of(r.host).c_str(), &again) == 0;
    }
    r.exists = stat(r.host.c_str(), &r.st) == 0;
    r.error = r.exists ? 0 : errno;
    return r;
}

// The host path of a DOS path: no drive, '/' for '\', each missing component matched case-blind.
std::string dos_resolved_path(const char* dos_path) {
    return dos_resolve(dos_path).host;
}

void dos_names_use_host(bool on) {
    host_names = on;
}

int dos_folder_scans() {
    return folder_scans;
}
