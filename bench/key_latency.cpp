// Key to frame: the real program on a pseudo-terminal, a key written, the time until the frame
// that answers it has arrived whole, and the program's own CPU time per key. Legacy terminal
// and kitty keyboard protocol side by side; keys back to back (hot caches) and at typing pace
// (15 to 100 ms apart), the latter next to a static C program that answers each key with the same
// frame (key_floor.c): the floor. Then the system calls of each key, as strace sees them.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/bench_common.h"
#include "bench/pty_terminal.h"

namespace {

constexpr int QUIET_MS = 150; // no byte this long: the frame was whole
constexpr int FRAME_TIMEOUT_MS = 2000;

constexpr int TYPING_MIN_MS = 15;
constexpr int TYPING_MAX_MS = 100;
constexpr int ROUNDS = 12;
constexpr int ESC_LIMIT_US = 50000; // a lone Esc is a key within this, by the decoder's wait

struct Measure {
    const char* name;
    std::vector<std::string> cycle; // keys that bring the menu back to where it was
    std::vector<bool> timed;        // which keys of the cycle are measured
    int cycles_legacy;              // per round
    int cycles_kitty;               // per round; 0: not measured with the kitty protocol
    bool typing;                    // at typing pace, else back to back
    double goal;                    // CPU per key within this of the floor's
};

// A terminal with the kitty protocol is kitty: no back-colour erase, 24-bit colour.
const char* term(bool kitty) {
    return kitty ? "xterm-kitty" : "xterm-256color";
}

struct Result {
    std::vector<double> latency_us;
    std::vector<double> cpu_us;
    std::vector<double> floor_latency_us;
    std::vector<double> floor_cpu_us;
    RoundRatios cpu_ratio; // ours against the floor, round by round
    size_t frame_bytes;
};

// Both programs on one CPU of those the run may use, the bench itself on the others: a key never
// finds its program moved to a CPU whose caches hold none of it, which the scheduler's choice
// among several would make a matter of chance. Returns the CPU, or -1 where only one is allowed.
int pin_programs(pid_t ours, pid_t floor) {
    static cpu_set_t run_cpus; // those the run was given, read before the first pinning
    static bool known = sched_getaffinity(0, sizeof run_cpus, &run_cpus) == 0;
    cpu_set_t allowed = run_cpus;
    if (!known || CPU_COUNT(&allowed) < 2)
        return -1;
    int cpu = CPU_SETSIZE - 1;
    while (!CPU_ISSET(cpu, &allowed))
        --cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    CPU_CLR(cpu, &allowed);
    if (sched_setaffinity(ours, sizeof one, &one) != 0 ||
        sched_setaffinity(floor, sizeof one, &one) != 0 ||
        sched_setaffinity(0, sizeof allowed, &allowed) != 0)
        throw std::runtime_error("the programs could not be pinned to one CPU");
    return cpu;
}

int pinned_cpu = -1;

// One key: write it, read until the frame it brings has come whole. The frame is known from the
// learning passes, so its end is its length.
double timed_key(PtyProgram& program, const std::string& bytes, const std::string& frame) {
    size_t start = program.output.size();
    double sent = now_us();
    pty_write(program, bytes);
    if (!pty_read_until(program, start + frame.size(), FRAME_TIMEOUT_MS) ||
        program.output.compare(start, frame.size(), frame) != 0)
        throw std::runtime_error("a frame differed from the one learnt for its key");
    return program.last_read_us - sent;
}

double median_from(const std::vector<double>& values, size_t first) {
    return percentile(std::vector<double>(values.begin() + static_cast<long>(first), values.end()),
                      50);
}

Result run(const std::string& kobcfg, const std::string& floor_program, const Measure& measure,
           bool kitty) {
    ScratchFolder folder;
    write_config_file(folder.path(), 56);
    PtyProgram program =
        pty_start(PtyLaunch{kobcfg, folder.path(), kitty, 25, 80, {}, term(kitty), "", {}});
    pty_read_quiet(program, 300); // set-up and the first menu

    // Two passes learn every frame of the cycle; the first may carry what is sent only once,
    // such as the cursor's shape.
    std::vector<std::string> keys;
    for (const std::string& key : measure.cycle)
        keys.push_back(key_bytes(key, kitty));
    std::vector<std::string> frames(keys.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < keys.size(); ++k) {
            size_t start = program.output.size();
            pty_write(program, keys[k]);
            pty_read_quiet(program, QUIET_MS);
            frames[k] = program.output.substr(start);
            if (frames[k].empty())
                throw std::runtime_error("no frame came for the key " + measure.cycle[k]);
        }
    }
    PtyProgram floor = pty_start(
        PtyLaunch{floor_program, folder.path(), kitty, 25, 80, {}, term(kitty), "", frames});
    pty_read_quiet(floor, 100);
    pinned_cpu = pin_programs(program.pid, floor.pid);

    Result result{};
    std::mt19937 random(14);
    std::uniform_int_distribution<int> pause_ms(TYPING_MIN_MS, TYPING_MAX_MS);
    int cycles = rounds_or_one(kitty ? measure.cycles_kitty : measure.cycles_legacy);
    double cpu_before = pty_cpu_us(program);
    double floor_cpu_before = pty_cpu_us(floor);
    size_t last_timed = 0;
    for (int round = 0; round < rounds_or_one(ROUNDS); ++round) {
        size_t first = result.cpu_us.size();
        for (int c = 0; c < cycles; ++c) {
            for (size_t k = 0; k < keys.size(); ++k) {
                // Each key to kobcfg and then to the floor, each after the same pause: every
                // key finds the machine as idle as a person typing leaves it.
                int pause = measure.typing ? pause_ms(random) : 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                double latency = timed_key(program, keys[k], frames[k]);
                double cpu_now = pty_cpu_us(program);
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                double floor_latency = timed_key(floor, keys[k], frames[k]);
                double floor_cpu = pty_cpu_us(floor);
                if (measure.timed[k]) {
                    result.latency_us.push_back(latency);
                    result.cpu_us.push_back(cpu_now - cpu_before);
                    result.floor_latency_us.push_back(floor_latency);
                    result.floor_cpu_us.push_back(floor_cpu - floor_cpu_before);
                    last_timed = k;
                }
                cpu_before = cpu_now;
                floor_cpu_before = floor_cpu;
            }
        }
        result.cpu_ratio.ratios.push_back(median_from(result.cpu_us, first) /
                                          median_from(result.floor_cpu_us, first));
    }
    result.frame_bytes = frames[last_timed].size();
    pty_stop(program);
    pty_stop(floor);
    return result;
}

// The system calls of each key: the program under strace, toggles typed 20 ms apart, the log cut
// at every read of the terminal. Waits are ppoll, poll and select; writes to the terminal count
// as writes; anything else is counted apart.
void syscall_table(const std::string& kobcfg) {
    constexpr const char* STRACE = "/usr/bin/strace";
    if (access(STRACE, X_OK) != 0) {
        std::printf("\nstrace not found at %s: no system call table.\n", STRACE);
        return;
    }
    Table table{{"terminal", "keys", "reads", "writes", "waits", "other", "goal"}, {}};
    for (bool kitty : {false, true}) {
        ScratchFolder folder;
        write_config_file(folder.path(), 56);
        std::string log = (folder.path() / "strace.log").string();
        PtyProgram program = pty_start(PtyLaunch{
            kobcfg, folder.path(), kitty, 25, 80, {STRACE, "-qq", "-o", log}, term(kitty), "", {}});
        pty_read_quiet(program, 500);
        const int KEYS = smoke_run() ? 6 : 60;
        const char* cycle[] = {"a", "c", "d"};
        for (int i = 0; i < KEYS; ++i) {
            pty_write(program, key_bytes(cycle[i % 3], kitty));
            pty_read_quiet(program, 20);
        }
        pty_stop(program);

        // Each key from its read to the next one; the first key and the last (the stop) left out.
        std::ifstream in(log);
        std::vector<std::map<std::string, int>> per_key;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("read(0,"))
                per_key.emplace_back();
            if (per_key.empty())
                continue;
            std::string name = line.substr(0, line.find('('));
            std::string kind =
                name == "read"                        ? "reads"
                : name == "write" || name == "writev" ? "writes"
                : name == "ppoll" || name == "poll" || name == "pselect6" || name == "select"
                    ? "waits"
                    : "other";
            if (line.starts_with("---") || line.starts_with("+++"))
                continue;
            ++per_key.back()[kind];
        }
        std::map<std::string, std::vector<double>> counts;
        for (size_t k = 1; k + 1 < per_key.size(); ++k)
            for (const char* kind : {"reads", "writes", "waits", "other"})
                counts[kind].push_back(per_key[k][kind]);
        auto most = [&counts](const char* kind) { return percentile(counts[kind], 100); };
        bool met =
            most("reads") <= 1 && most("writes") <= 1 && most("waits") <= 1 && most("other") == 0;
        table.rows.push_back({kitty ? "kitty protocol" : "legacy",
                              std::to_string(counts["reads"].size()), fixed(most("reads"), 0),
                              fixed(most("writes"), 0), fixed(most("waits"), 0),
                              fixed(most("other"), 0), met ? "ok" : "MISSED"});
    }
    print_table("System calls per key (the most of any key)", table,
                {"build-bench/kobcfg under strace on a pseudo-terminal, the menu toggles a, c, d "
                 "typed 20 ms apart; every key from its read of the terminal to the next. Goal: "
                 "one read, one write, one wait, nothing else."});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s path/to/kobcfg path/to/key_floor\n", argv[0]);
        return 2;
    }
    std::string kobcfg = argv[1];
    const std::vector<std::string> toggles{"a", "c", "d", "a", "c", "d"};
    const Measure measures[] = {
        {"menu toggles a, c, d", toggles, {1, 1, 1, 1, 1, 1}, 16, 16, false, 2.0},
        {"menu toggles a, c, d", toggles, {1, 1, 1, 1, 1, 1}, 8, 8, true, 1.5},
        {"remap dialog opens (F9)", {"F9", "Enter"}, {1, 0}, 80, 80, false, 2.5},
        {"remap dialog opens (F9)", {"F9", "Enter"}, {1, 0}, 20, 20, true, 2.5},
        {"remap dialog returns (Enter)", {"F9", "Enter"}, {0, 1}, 80, 80, false, 2.5},
        {"lone Esc (leaves the dialog)", {"F9", "Esc"}, {0, 1}, 0, 80, false, 2.5},
        // Without the kitty protocol a lone ESC is a key only once the decoder's wait is over:
        // two wake-ups against the floor's one.
        {"lone Esc (leaves the dialog)", {"F9", "Esc"}, {0, 1}, 16, 0, false, 5.0},
    };
    Table table{{"terminal", "key", "pace", "keys", "frame bytes", "median us", "p99 us",
                 "CPU median us", "CPU p99 us", "floor median us", "floor CPU median us",
                 "CPU/floor (spread)", "goal"},
                {}};
    for (bool kitty : {false, true}) {
        for (const Measure& measure : measures) {
            if ((kitty ? measure.cycles_kitty : measure.cycles_legacy) == 0)
                continue;
            Result r = run(kobcfg, argv[2], measure, kitty);
            std::string goal = "ok (within " + fixed(measure.goal, 1) + "x the floor)";
            if (r.cpu_ratio.median() > measure.goal)
                goal = "MISSED: CPU above " + fixed(measure.goal, 1) + "x the floor";
            bool esc = std::string(measure.name).starts_with("lone Esc");
            if (esc && !kitty && percentile(r.latency_us, 99) > ESC_LIMIT_US)
                goal = "MISSED: Esc above 50 ms";
            else if (esc && !kitty)
                goal += ", within 50 ms";
            table.rows.push_back(
                {kitty ? "kitty protocol" : "legacy", measure.name,
                 measure.typing ? "typing" : "back to back", std::to_string(r.latency_us.size()),
                 std::to_string(r.frame_bytes), fixed(percentile(r.latency_us, 50), 0),
                 fixed(percentile(r.latency_us, 99), 0), fixed(percentile(r.cpu_us, 50), 0),
                 fixed(percentile(r.cpu_us, 99), 0), fixed(percentile(r.floor_latency_us, 50), 0),
                 fixed(percentile(r.floor_cpu_us, 50), 0), r.cpu_ratio.text(), goal});
        }
    }
    print_table("Key to frame", table,
                {"build-bench/kobcfg on a pseudo-terminal of 80x25, the defaults in KOB.CFG; "
                 "legacy: TERM=xterm-256color answered as xterm 379 answers, kitty protocol: "
                 "TERM=xterm-kitty (no back-colour erase, 24-bit colour) answered as kitty does. "
                 "Time: from writing the key to reading the last byte of "
                 "the frame that answers it. CPU: the program's own, per key.",
                 "back to back: the next key as soon as the frame is whole; typing: 15 to 100 ms "
                 "between keys (caches and the CPU cool down as they do for a person typing).",
                 "floor: bench/key_floor.c, linked static, answering each key with the same frame "
                 "(one wait, one read, one write), each key typed to kobcfg and then to it. " +
                     std::to_string(ROUNDS) +
                     " rounds a row; CPU/floor is the median of the rounds' ratios of median CPU "
                     "per key, the spread the middle 80% of the rounds. Goal: the row's ratio. " +
                     (pinned_cpu >= 0 ? "Both programs on CPU " + std::to_string(pinned_cpu) +
                                            ", the bench on the others."
                                      : std::string("Programs and bench on one CPU.")),
                 "legacy: answers the query as xterm does (no kitty protocol), so a lone ESC waits "
                 "for the decoder's timeout, which must end within 50 ms; kitty protocol: every "
                 "key arrives as an escape code and Esc needs no wait."});
    syscall_table(kobcfg);
    return 0;
}
