// File access: the calls of the DOS file services per load and per save, counted by the
// services themselves, and every system call of the real program around them, as strace sees
// it, for files on both sides of the stream's 2048-byte buffer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_common.h"
#include "bench/pty_terminal.h"
#include "config_file/config_io.h"
#include "platform/dos_files.h"
#include "program/errors.h"

namespace {

constexpr const char* STRACE = "/usr/bin/strace";
constexpr int CASES[] = {56, 283, 284, 512}; // 685, 2047, 2053 and 3421 bytes

struct ServiceCounts {
    int calls[DOS_SERVICE_COUNT];
    int operator[](DosService s) const { return calls[static_cast<int>(s)]; }
};

ServiceCounts take_counts() {
    ServiceCounts counts{};
    for (int s = 0; s < DOS_SERVICE_COUNT; ++s)
        counts.calls[s] = dos_calls(static_cast<DosService>(s));
    dos_reset_calls();
    return counts;
}

// Reads expected: 1 up to 2048 bytes, 2 up to 4096; the end probe adds none. Writes alike.
int blocks(std::uintmax_t bytes) {
    return static_cast<int>((bytes + 2047) / 2048);
}

void service_table() {
    Table table{{"bindings", "file bytes", "load: find", "open", "read", "close", "save: create",
                 "write", "commit", "replace", "close", "goal"},
                {}};
    for (int bindings : CASES) {
        ScratchFolder folder;
        std::uintmax_t bytes = write_config_file(folder.path(), bindings);
        std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        unsetenv("PATH");
        dos_reset_calls();
        load_config(&current_config);
        int16_t load_error = error_number;
        ServiceCounts load = take_counts();
        int16_t save_error = save_config();
        ServiceCounts save = take_counts();
        std::filesystem::current_path(previous);
        if (load_error != 0 || save_error != 0)
            throw std::runtime_error("the file did not load and save cleanly");

        int creates = save[DosService::create_replacement];
        bool met =
            load[DosService::read] == blocks(bytes) && save[DosService::write] == blocks(bytes);
        table.rows.push_back(
            {std::to_string(bindings), std::to_string(bytes),
             std::to_string(load[DosService::find_first]), std::to_string(load[DosService::open]),
             std::to_string(load[DosService::read]), std::to_string(load[DosService::close]),
             std::to_string(creates), std::to_string(save[DosService::write]),
             std::to_string(save[DosService::commit]), std::to_string(save[DosService::replace]),
             std::to_string(save[DosService::close]), met ? "ok" : "MISSED"});
    }
    print_table("File access: DOS file services per load and per save", table,
                {"Counted by the services themselves, in one process: load_config, then "
                 "save_config, on KOB.CFG in the current folder with PATH unset. Goal: one read "
                 "(and one write) per 2048 bytes of the stream's buffer, none for the end probe. "
                 "The host reads 8 KiB ahead: a whole configuration is one read system call."});
}

// The calls on the file and its folder in one stretch of the log, by name.
struct Phase {
    int calls = 0;                      // every call on the file and its folder
    std::map<std::string, int> on_file; // by name
};

// One strace line as the tables count it: the call's name ("" for none), whether it is on the
// file or its folder, and whether it writes to the terminal.
struct Call {
    std::string name;
    bool on_file;
    bool to_terminal;
};

Call parse(const std::string& line, const std::string& folder) {
    size_t paren = line.find('(');
    if (paren == std::string::npos || line.starts_with("+++") || line.starts_with("---"))
        return {"", false, false};
    std::string name = line.substr(0, paren);
    // strace -y names the current folder in every AT_FDCWD: that alone is no access to it.
    std::string named = line;
    std::string cwd = "AT_FDCWD<" + folder + ">";
    for (size_t at = named.find(cwd); at != std::string::npos; at = named.find(cwd))
        named.erase(at, cwd.size());
    bool on_file =
        named.find("KOB.CFG") != std::string::npos || named.find(folder) != std::string::npos;
    bool to_terminal =
        (name == "write" || name == "writev") && line.find("(1<") != std::string::npos;
    return {name, on_file, to_terminal};
}

std::string breakdown(const Phase& phase) {
    std::string text;
    for (const auto& [name, count] : phase.on_file)
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
    return text.empty() ? "none" : text;
}

// What one run does, stretch by stretch.
struct RunCalls {
    Phase search; // the search that names the file (for the title), before the load
    Phase load;   // from the look that the file is unchanged to its close
    Phase menu;   // between the load and the yes
    Phase save;   // from the yes to the exit
    std::vector<std::string> save_lines;  // the save's calls on the file and its folder
    std::vector<std::string> start_lines; // writes to the terminal before the first key
    std::vector<std::string> exit_lines;  // after the yes
};

RunCalls run_calls(const std::string& log, const std::string& folder) {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The load opens the file for reading; the stat before it checks that the file is the one
    // the search found.
    size_t open = lines.size();
    for (size_t i = 0; i < lines.size() && open == lines.size(); ++i)
        if (lines[i].starts_with("openat(") &&
            lines[i].find("KOB.CFG\", O_RDONLY") != std::string::npos)
            open = i;
    size_t load_start = open;
    while (load_start > 0 && !lines[load_start - 1].starts_with("newfstatat(AT_FDCWD"))
        --load_start;
    load_start = load_start > 0 ? load_start - 1 : 0;
    RunCalls run;
    enum Stretch { searching, loading, menu, saving } stretch = searching;
    bool keyed = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (i == load_start && open < lines.size())
            stretch = loading;
        Call call = parse(line, folder);
        if (call.name.empty())
            continue;
        if (call.to_terminal && !keyed)
            run.start_lines.push_back(line);
        if (call.to_terminal && stretch == saving)
            run.exit_lines.push_back(line);
        Phase& phase = stretch == searching ? run.search
                       : stretch == loading ? run.load
                       : stretch == menu    ? run.menu
                                            : run.save;
        if (call.on_file) {
            ++phase.calls;
            ++phase.on_file[call.name];
            if (stretch == saving)
                run.save_lines.push_back(line);
        }
        if (stretch == loading && call.name == "close" && call.on_file)
            stretch = menu;
        if (line.starts_with("read(0") && line.find("[27u") != std::string::npos)
            keyed = true;
        if (line.starts_with("read(0") && line.find("[121u") != std::string::npos)
            stretch = saving;
    }
    return run;
}

// A call the design needs, with the rule it serves: a call of that name whose strace line holds
// the needle (strace writes ESC as \33) is that call; each entry stands for one call.
struct AuditedCall {
    const char* call;
    const char* needle;
    const char* rule;
};

// The safe save of a file that exists, call by call (strace -y names every descriptor).
constexpr AuditedCall SAVE_CALLS[] = {
    {"openat", "O_DIRECTORY",
     "the folder opened once: every later step acts on it, never on a "
     "name looked up again"},
    {"newfstatat", "\"\", {st_mode=S_IFDIR",
     "the folder checked: shared (sticky) or not, its "
     "write bits"},
    {"newfstatat", "\"KOB.CFG\", {",
     "the name looked at without following a link: a link in a "
     "shared folder is trusted only from its owner or the user"},
    {"openat", "\"KOB.CFG\", O_RDWR", "the old file opened, never through a link swapped in"},
    {"newfstatat", "\"\", {st_mode=S_IFREG",
     "the file opened checked: a regular file, its write "
     "bits, its links, its owner and mode to give on"},
    {"openat", "O_TMPFILE", "the fresh file made unnamed: nothing is left if the program dies"},
    {"fchown", "", "the fresh file given the old owner and group"},
    {"flistxattr", "", "the old file's extended attributes read to be given on"},
    {"fremovexattr", "posix_acl_access",
     "no ACL from the folder's default on a file that had none"},
    {"fchmod", "", "the old mode, after the owner (a change of owner clears set-id bits)"},
    {"pwrite64", "", "the new bytes written"},
    {"fsync", "(deleted)", "the new bytes on the disk before they take the name"},
    {"linkat", "/proc/self/fd/", "the fresh file named beside the old one, for the rename"},
    {"renameat", "", "the old file replaced in one step: never a moment without it"},
    {"fsync", "", "the folder synced: the new name survives a crash"},
    {"close", "/#", "the fresh file's descriptor given back"},
    {"close", "KOB.CFG", "the old file's descriptor given back"},
    {"close", "", "the folder's descriptor given back"},
};

// The writes to the terminal at start and at exit.
constexpr AuditedCall START_WRITES[] = {
    {"writev", "\\33[?u",
     "the question to the terminal: out before the load, so that the answer "
     "comes while the file loads"},
    {"writev", "\\33[2J",
     "the first frame with the set-up that the answer decides (keyboard "
     "protocol, colours, the wheel)"},
};
constexpr AuditedCall EXIT_WRITES[] = {
    {"writev", "\\33[?1049l", "the terminal given back and the last picture left on it"},
};

// Each line matched to the first unused call of the list with its name and needle; a line
// without one has no rule.
template <size_t N>
std::vector<const AuditedCall*> audit(const std::vector<std::string>& lines,
                                      const AuditedCall (&list)[N]) {
    std::vector<bool> used(N, false);
    std::vector<const AuditedCall*> rules;
    for (const std::string& line : lines) {
        std::string name = line.substr(0, line.find('('));
        const AuditedCall* rule = nullptr;
        for (size_t i = 0; i < N && rule == nullptr; ++i)
            if (!used[i] && name == list[i].call &&
                line.find(list[i].needle) != std::string::npos) {
                used[i] = true;
                rule = &list[i];
            }
        rules.push_back(rule);
    }
    return rules;
}

size_t missed(const std::vector<const AuditedCall*>& rules) {
    return static_cast<size_t>(std::count(rules.begin(), rules.end(), nullptr));
}

// The call as the table names it: its name and what it acts on, the scratch folder left out.
std::string short_call(const std::string& line, const std::string& folder) {
    std::string text = line.substr(0, std::min(line.find(" = "), line.size()));
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder))
        text.replace(at, folder.size(), "DIR");
    return text.size() > 70 ? text.substr(0, 67) + "..." : text;
}

void strace_table(const std::string& kobcfg) {
    Table table{{"bindings", "file bytes", "search (title)", "load", "goal", "save calls",
                 "without a rule", "start-up writes", "exit writes", "without a rule", "goal"},
                {}};
    Table detail{{"bindings", "stretch", "calls on the file and its folder"}, {}};
    Table save_audit{{"#", "call", "rule it serves"}, {}};
    Table write_audit{{"#", "write", "rule it serves"}, {}};
    for (int bindings : CASES) {
        ScratchFolder folder;
        std::uintmax_t bytes = write_config_file(folder.path(), bindings);
        std::string log = (folder.path() / "strace.log").string();
        std::string work = (folder.path() / "work").string();
        std::filesystem::create_directory(work);
        std::filesystem::rename(folder.path() / "KOB.CFG", std::filesystem::path(work) / "KOB.CFG");

        // Start, the menu, Esc and yes: the file is loaded once and saved once.
        PtyLaunch launch{kobcfg,           work, true, 25, 80, {STRACE, "-qq", "-y", "-o", log},
                         "xterm-256color", "",   {}};
        PtyProgram program = pty_start(launch);
        pty_read_quiet(program, 500);
        pty_write(program, key_bytes("Esc", true));
        pty_read_quiet(program, 300);
        pty_write(program, key_bytes("y", true));
        pty_wait_exit(program, 5000);

        RunCalls run = run_calls(log, work);
        auto save_rules = audit(run.save_lines, SAVE_CALLS);
        auto start_rules = audit(run.start_lines, START_WRITES);
        auto exit_rules = audit(run.exit_lines, EXIT_WRITES);
        size_t save_missed = missed(save_rules);
        size_t writes_missed = missed(start_rules) + missed(exit_rules);
        bool met = run.load.calls <= 5 && save_missed == 0 && writes_missed == 0;
        table.rows.push_back({std::to_string(bindings), std::to_string(bytes),
                              std::to_string(run.search.calls), std::to_string(run.load.calls),
                              "<= 5: " + std::string(run.load.calls <= 5 ? "ok" : "MISSED"),
                              std::to_string(run.save.calls), std::to_string(save_missed),
                              std::to_string(run.start_lines.size()),
                              std::to_string(run.exit_lines.size()), std::to_string(writes_missed),
                              met ? "ok" : "MISSED"});
        if (bindings != CASES[0])
            continue;
        for (const auto& [name, phase] : {std::pair{"search (title)", &run.search},
                                          {"load", &run.load},
                                          {"menu", &run.menu},
                                          {"save and exit", &run.save}})
            detail.rows.push_back({std::to_string(bindings), name, breakdown(*phase)});
        for (size_t i = 0; i < save_rules.size(); ++i)
            save_audit.rows.push_back(
                {std::to_string(i + 1), short_call(run.save_lines[i], work),
                 save_rules[i] != nullptr ? save_rules[i]->rule : "MISSED: no rule"});
        std::vector<std::string> writes = run.start_lines;
        writes.insert(writes.end(), run.exit_lines.begin(), run.exit_lines.end());
        std::vector<const AuditedCall*> rules = start_rules;
        rules.insert(rules.end(), exit_rules.begin(), exit_rules.end());
        for (size_t i = 0; i < writes.size(); ++i)
            write_audit.rows.push_back({std::to_string(i + 1),
                                        i < run.start_lines.size() ? "start-up" : "exit",
                                        rules[i] != nullptr ? rules[i]->rule : "MISSED: no rule"});
    }
    print_table("File access: system calls of the whole program (strace)", table,
                {"build-bench/kobcfg under strace -y on a pseudo-terminal, the kitty protocol "
                 "answered (no Esc wait), KOB.CFG in the current folder: start, first menu, Esc, "
                 "yes. A call is on the file when its arguments or descriptors name KOB.CFG (its "
                 "fresh copy included) or its folder. search: what names the file for the title "
                 "before the load (the exact name's stat, the file system's kind once a device, "
                 "the current folder). load: from the check that the file is the one found to its "
                 "close. save: from the yes to the exit, the line on standard error left out.",
                 "Goal: a load of at most 5 calls; every call of the save and every write to the "
                 "terminal at start and exit one of the audited list below, each serving a rule "
                 "of the safe save or of the set-up that the terminal's answer decides; a call "
                 "beyond the list has no rule and is MISSED."});
    print_table("File access: the calls of one run, stretch by stretch", detail);
    print_table("File access: the save, call by call (" + std::to_string(CASES[0]) + " bindings)",
                save_audit);
    print_table("File access: the writes to the terminal at start and exit", write_audit,
                {"The question must go out before its answer can decide the set-up that goes with "
                 "the first frame: two writes at start while the set-up depends on the answer."});
}

} // namespace

int main(int argc, char** argv) {
    std::string kobcfg = program_argument(argc, argv);
    service_table();
    if (access(STRACE, X_OK) == 0)
        strace_table(kobcfg);
    else
        std::printf("\nstrace not found at %s: no system call table.\n", STRACE);
    return 0;
}
