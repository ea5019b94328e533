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

        int creates = save[DosService::create] + save[DosService::create_replacement];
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
                 "(and one write) per 2048 bytes, none for the end probe."});
}

struct Phase {
    int calls = 0;
    std::map<std::string, int> on_file; // system calls on KOB.CFG, its fresh copy or its folder
};

// One line of strace's log: the name of the call and whether it touches the file.
void count_line(const std::string& line, const std::string& folder, Phase& phase) {
    size_t paren = line.find('(');
    if (paren == std::string::npos || line.starts_with("+++") || line.starts_with("---"))
        return;
    ++phase.calls;
    // strace -y names the current folder in every AT_FDCWD: that alone is no access to it.
    std::string named = line;
    std::string cwd = "AT_FDCWD<" + folder + ">";
    for (size_t at = named.find(cwd); at != std::string::npos; at = named.find(cwd))
        named.erase(at, cwd.size());
    if (named.find("KOB.CFG") != std::string::npos || named.find(folder) != std::string::npos)
        ++phase.on_file[line.substr(0, paren)];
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

void strace_table(const std::string& kobcfg) {
    Table table{{"bindings", "file bytes", "phase", "system calls", "reads of the file",
                 "writes of the file", "calls on the file and its folder"},
                {}};
    for (int bindings : CASES) {
        ScratchFolder folder;
        std::uintmax_t bytes = write_config_file(folder.path(), bindings);
        std::string log = (folder.path() / "strace.log").string();
        std::string work = (folder.path() / "work").string();
        std::filesystem::create_directory(work);
        std::filesystem::rename(folder.path() / "KOB.CFG", std::filesystem::path(work) / "KOB.CFG");

        // Start, the menu, Esc and yes: the file is loaded once and saved once.
        PtyLaunch launch{kobcfg, work, true, 25, 80, {STRACE, "-qq", "-y", "-o", log}};
        PtyProgram program = pty_start(launch);
        pty_read_quiet(program, 500);
        pty_write(program, key_bytes("Esc", true));
        pty_read_quiet(program, 300);
        pty_write(program, key_bytes("y", true));
        pty_wait_exit(program, 5000);

        // The read that brings the yes divides loading from saving.
        std::ifstream in(log);
        Phase phases[2];
        int current = 0;
        for (std::string line; std::getline(in, line);) {
            count_line(line, work, phases[current]);
            if (current == 0 && line.starts_with("read(0") &&
                line.find("[121u") != std::string::npos)
                current = 1;
        }
        const char* names[2] = {"start, load, menu", "save, exit"};
        for (int p = 0; p < 2; ++p)
            table.rows.push_back(
                {std::to_string(bindings), std::to_string(bytes), names[p],
                 std::to_string(phases[p].calls), std::to_string(count_of(phases[p], "read")),
                 std::to_string(count_of(phases[p], "write")), breakdown(phases[p])});
    }
    print_table("File access: system calls of the whole program (strace)", table,
                {"build-bench/kobcfg under strace -y on a pseudo-terminal, the kitty protocol "
                 "answered (no Esc wait): start, first menu, Esc, yes. The phases divide at the "
                 "read of the yes. A call is on the file when its arguments or descriptors name "
                 "KOB.CFG (its fresh copy KOB.CFG.XXXXXX included) or the folder."});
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
