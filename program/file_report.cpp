#include "program/file_report.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_replace.h"
#include "program/errors.h"
#include "program/report_line.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (1 to 4), or 0.
size_t sequence_length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could start only overlong forms,
    // and 0xF5 and up would pass U+10FFFF, so none of them gets a length.
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    // Comes before the later bytes are read: for E2 82 at the end of the text, length is 3 with 2
    // bytes left, and the result is 0.
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) >= 0xA0) ||
        (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) >= 0x90))
        return 0;
    return length;
}

bool is_control(std::string_view text, size_t i, size_t length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (length == 1)
        return lead < 0x20 || lead == 0x7F;
    // U+0080 to U+009F, the C1 controls.
    return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
}

bool terminal_utf8 = true;

} // namespace

void printable_in_utf8(bool utf8) {
    terminal_utf8 = utf8;
}

std::string printable(std::string_view text) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        const size_t length = terminal_utf8 || static_cast<unsigned char>(text[i]) < 0x80
                                  ? sequence_length(text, i)
                                  : 0;
        if (length == 0 || is_control(text, i, length)) {
            shown += '?';
            // A malformed byte is skipped alone, so reading can pick up again at the next one; a
            // well-formed C1 control such as C2 9B goes as a whole and leaves a single '?'.
            i += length == 0 ? 1 : length;
        } else {
            shown.append(text.substr(i, length));
            i += length;
        }
    }
    return shown;
}

namespace {

// The folder with every link resolved as far as it exists; the part that does not exist yet
// follows as written, without "." and "..".
std::string resolved_folder(const std::string& folder) {
    std::string existing = folder.empty() ? "/" : folder;
    std::vector<std::string> rest; // from the end
    // Takes components off the end until realpath succeeds. If only /a exists, /a/b/c puts "c" and
    // then "b" into rest, and the reversed walk appends them as /a/b/c.
    for (;;) {
        if (char* real = realpath(existing.c_str(), nullptr)) {
            std::string resolved = real;
            std::free(real);
            for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
                if (it->empty() || *it == ".")
                    continue;
                if (*it == "..") {
                    size_t cut = resolved.find_last_of('/');
                    // Keeps the leading slash: ".." on "/a" leaves "/", and on "/" changes
                    // nothing.
                    resolved.erase(cut == 0 ? 1 : cut);
                } else {
                    resolved += (resolved == "/" ? "" : "/") + *it;
                }
            }
            return resolved;
        }
        size_t cut = existing.find_last_of('/');
        if (cut == std::string::npos || existing == "/")
            return folder;
        rest.push_back(existing.substr(cut + 1));
        existing = cut == 0 ? "/" : existing.substr(0, cut);
    }
}

} // namespace

std::string absolute_name(const std::string& host_path) {
    std::string path = host_path;
    if (path.empty() || path[0] != '/') {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) != nullptr) {
            // The kernel gives the current folder with its links resolved: a bare name is done.
            if (!path.empty() && path.find('/') == std::string::npos && path != "." && path != "..")
                return std::string(here) + (here[1] == '\0' ? "" : "/") + path;
            path = std::string(here) + (path.empty() ? "" : "/" + path);
        }
    }
    // The file keeps the name it has (a link is named, not followed); its folder is resolved.
    // Where the current folder cannot be named (deeper than PATH_MAX) a bare name is all that is
    // known.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return path;
    std::string name = path.substr(slash + 1);
    if (name == "." || name == "..")
        return resolved_folder(path);
    std::string folder = resolved_folder(path.substr(0, slash));
    // A name that ends in a slash keeps it: it is what was asked for, and what fails.
    if (name.empty())
        return slash == 0 || folder == "/" ? folder : folder + "/";
    return folder + (folder == "/" ? "" : "/") + name;
}

std::string title_text(const std::string& host_path) {
    struct stat st;
    // stat follows links, so a link whose target is missing counts as new.
    return title_for(absolute_name(host_path), stat(host_path.c_str(), &st) == 0);
}

std::string title_for(const std::string& name, bool exists) {
    return "kobcfg: " + printable(name) + (exists ? "" : " (new)");
}

std::string outcome_line(const RunOutcome& outcome, const std::string& host_path) {
    return outcome_line_for(outcome, absolute_name(host_path));
}

std::string outcome_line_for(const RunOutcome& outcome, const std::string& absolute) {
    const std::string name = printable(absolute);
    switch (outcome.save) {
    case SaveOutcome::saved:
        return "kobcfg: saved " + name;
    case SaveOutcome::not_saved: {
        std::string reason =
            outcome.host_error != 0 ? std::strerror(outcome.host_error) : error_text(outcome.error);
        // Some numbers have no text: 14 then reads "error 14".
        if (reason.empty())
            reason = "error " + std::to_string(outcome.error);
        return "kobcfg: " + name + " not saved: " + reason;
    }
    case SaveOutcome::nothing_saved:
        break;
    }
    return "kobcfg: nothing saved";
}

std::string backup_line(BackupOutcome backup, const std::string& host_path) {
    if (backup == BackupOutcome::none)
        return "";
    const size_t folder_end = host_path.rfind('/') + 1; // 0 for a name in the current folder
    const std::string file = printable(absolute_name(host_path));
    const std::string kept_in = printable(
        absolute_name(host_path.substr(0, folder_end) + backup_name(host_path.substr(folder_end))));
    switch (backup) {
    case BackupOutcome::kept:
        return "kobcfg: the old bytes of " + file + " are kept in " + kept_in;
    case BackupOutcome::not_kept:
        return "kobcfg: the old bytes of " + file + " cannot be kept in " + kept_in;
    case BackupOutcome::gone:
        return "kobcfg: warning: " + file + " changed after it did not load; no backup taken, " +
               kept_in + " left as it was";
    default:
        return "kobcfg: warning: the old bytes of " + file + " are not kept in " + kept_in;
    }
}

const char* not_a_file_text(const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return nullptr;
    return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
}

namespace {

// Why a save over what host_path names failed where the host gave no reason of its own: the
// replacement refuses a pipe or a device, which the host would open.
const char* not_a_file(const RunOutcome& outcome, const std::string& host_path) {
    struct stat st;
    if (outcome.save != SaveOutcome::not_saved || outcome.host_error != 0 ||
        stat(host_path.c_str(), &st) != 0)
        return nullptr;
    return not_a_file_text(st);
}

} // namespace

void report_outcome(const RunOutcome& outcome, BackupOutcome backup, const std::string& host_path,
                    const std::string& name) {
    // Where the backup could not be kept the save failed for it; else the backup is told after a
    // save only.
    if (outcome.save == SaveOutcome::saved || backup == BackupOutcome::not_kept) {
        if (const std::string line = backup_line(backup, host_path); !line.empty())
            report_line(line);
    }
    if (const char* reason = not_a_file(outcome, host_path))
        report_line("kobcfg: " + printable(name) + " not saved: " + reason);
    else
        report_line(outcome_line_for(outcome, name));
}
