// File access: the calls of the DOS file services per load and per save, counted by the
// services themselves, and every system call of the real program around them, as strace sees
// it, for files on both sides of the stream's 2048-byte buffer.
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

int count_of(const Phase& phase, const std::string& name) {
    auto it = phase.on_file.find(name);
    return it == phase.on_file.end() ? 0 : it->second;
}

// What one run does, stretch by stretch.
struct RunCalls {
    Phase search;         // the search that names the file (for the title), before the load
    Phase load;           // from the look that the file is unchanged to its close
    Phase menu;           // between the load and the yes
    Phase save;           // from the yes to the exit
    int start_writes = 0; // writes to the terminal before the first key
    int exit_writes = 0;  // after the yes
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
            ++run.start_writes;
        if (call.to_terminal && stretch == saving)
            ++run.exit_writes;
        Phase& phase = stretch == searching ? run.search
                       : stretch == loading ? run.load
                       : stretch == menu    ? run.menu
                                            : run.save;
        if (call.on_file) {
            ++phase.calls;
            ++phase.on_file[call.name];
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

std::string verdict(bool met) {
    return met ? "ok" : "MISSED";
}

void strace_table(const std::string& kobcfg) {
    Table table{{"bindings", "file bytes", "search (title)", "load", "goal", "save", "syncs",
                 "save besides syncs", "goal", "start-up writes", "exit writes", "goal"},
                {}};
    Table detail{{"bindings", "stretch", "calls on the file and its folder"}, {}};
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
        int syncs = count_of(run.save, "fsync") + count_of(run.save, "fdatasync");
        int besides = run.save.calls - syncs;
        table.rows.push_back(
            {std::to_string(bindings), std::to_string(bytes), std::to_string(run.search.calls),
             std::to_string(run.load.calls), "<= 5: " + verdict(run.load.calls <= 5),
             std::to_string(run.save.calls), std::to_string(syncs), std::to_string(besides),
             "<= 10: " + verdict(besides <= 10), std::to_string(run.start_writes),
             std::to_string(run.exit_writes),
             "1 and 1: " + verdict(run.start_writes == 1 && run.exit_writes == 1)});
        if (bindings == CASES[0])
            for (const auto& [name, phase] : {std::pair{"search (title)", &run.search},
                                              {"load", &run.load},
                                              {"menu", &run.menu},
                                              {"save and exit", &run.save}})
                detail.rows.push_back({std::to_string(bindings), name, breakdown(*phase)});
    }
    print_table("File access: system calls of the whole program (strace)", table,
                {"build-bench/kobcfg under strace -y on a pseudo-terminal, the kitty protocol "
                 "answered (no Esc wait), KOB.CFG in the current folder: start, first menu, Esc, "
                 "yes. A call is on the file when its arguments or descriptors name KOB.CFG (its "
                 "fresh copy included) or its folder. search: what names the file for the title "
                 "before the load (the exact name's stat, the file system's kind once a device, "
                 "the current folder). load: from the check that the file is the one found to its "
                 "close. save: from the yes to the exit, the line on standard error left out.",
                 "start-up writes: to the terminal before the first key; exit writes: after the "
                 "yes. The question to the terminal must go out before its answer can decide the "
                 "set-up that goes with the first frame: two writes are the floor while the "
                 "set-up depends on the answer."});
    print_table("File access: the calls of one run, stretch by stretch", detail);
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
