// Start-up: from fork and exec of the real program on a pseudo-terminal to its first complete
// frame, its CPU time and its peak resident memory, next to a static C program that writes the
// very same bytes (first_frame.c): the floor that any program on this machine pays. PATH as a
// system has it, with KOB.CFG in the current folder, found at the end of PATH, or nowhere.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/pty_terminal.h"

namespace {

// Rounds of a few starts of each program in turn: the ratio of each round's medians.
constexpr int ROUNDS = 21;
constexpr int STARTS_PER_ROUND = 7;
constexpr int QUIET_MS = 300;
constexpr double GOAL_BARE = 1.3;       // against the C program that searches nothing
constexpr double GOAL_SEARCHING = 1.15; // against the one that searches as kobcfg does
constexpr long GOAL_RSS_KIB = 1024;

enum class Where { nowhere, current_folder, end_of_path };

struct Case {
    const char* name;
    Where where;
    int bindings;
    bool system_path; // else PATH is one empty folder
};

struct Timing {
    std::vector<double> wall_ms;
    std::vector<double> cpu_ms;
    long peak_kib = 0;
};

struct Result {
    size_t output_bytes = 0;
    Timing ours;
    Timing floor;
    Timing searching; // the floor that also looks for KOB.CFG as kobcfg does
    RoundRatios to_floor;
    RoundRatios to_searching;
};

// The median of the values a round added, from first on.
double round_median(const std::vector<double>& values, size_t first) {
    return percentile(std::vector<double>(values.begin() + static_cast<long>(first), values.end()),
                      50);
}

// One start: the time to the last byte of the first frame, the CPU time to it, and the peak RSS.
void time_start(const PtyLaunch& launch, const std::string& expected, Timing& timing) {
    double start = now_us();
    PtyProgram program = pty_start(launch);
    if (!pty_read_until(program, expected.size(), 5000) ||
        program.output.compare(0, expected.size(), expected) != 0)
        throw std::runtime_error("the first frame differed from the one learnt");
    timing.wall_ms.push_back((program.last_read_us - start) / 1000.0);
    timing.cpu_ms.push_back(pty_cpu_us(program) / 1000.0);
    rusage usage = pty_stop(program);
    timing.peak_kib = std::max(timing.peak_kib, usage.ru_maxrss);
}

Result run(const std::string& kobcfg, const std::string& floor_program, const Case& c,
           const std::string& term) {
    ScratchFolder folder;
    std::filesystem::path work = folder.path() / "work";
    std::filesystem::path along = folder.path() / "along";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(along);
    if (c.where == Where::current_folder)
        write_config_file(work, c.bindings);
    if (c.where == Where::end_of_path)
        write_config_file(along, c.bindings);
    std::string path = c.system_path ? std::string(SYSTEM_PATH) + ":" + along.string() : "";
    PtyLaunch launch{kobcfg, work, false, 25, 80, {}, term, path, {}};

    // A first run learns everything the program sends up to the first frame, and where in it the
    // terminal's answer to the query came.
    PtyProgram first = pty_start(launch);
    pty_read_quiet(first, QUIET_MS);
    std::string expected = first.output;
    size_t split = first.answered ? first.answered_at : expected.size();
    pty_stop(first);

    Result result;
    result.output_bytes = expected.size();
    PtyLaunch floor_launch{floor_program,
                           work,
                           false,
                           25,
                           80,
                           {},
                           term,
                           path,
                           {expected.substr(0, split), expected.substr(split)}};
    PtyLaunch searching_launch = floor_launch;
    searching_launch.arguments.push_back("KOB.CFG");
    for (int round = 0; round < rounds_or_one(ROUNDS); ++round) {
        size_t from = result.ours.wall_ms.size();
        for (int i = 0; i < rounds_or_one(STARTS_PER_ROUND);
             ++i) { // in turn, so that all see the same machine
            time_start(launch, expected, result.ours);
            time_start(floor_launch, expected, result.floor);
            time_start(searching_launch, expected, result.searching);
        }
        double ours = round_median(result.ours.wall_ms, from);
        result.to_floor.ratios.push_back(ours / round_median(result.floor.wall_ms, from));
        result.to_searching.ratios.push_back(ours / round_median(result.searching.wall_ms, from));
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s path/to/kobcfg path/to/first_frame\n", argv[0]);
        return 2;
    }
    const Case cases[] = {
        {"nowhere, system PATH", Where::nowhere, 0, true},
        {"at the end of the system PATH", Where::end_of_path, 56, true},
        {"current folder (56 bindings)", Where::current_folder, 56, true},
        {"current folder (512 bindings)", Where::current_folder, 512, true},
        {"nowhere, PATH one empty folder", Where::nowhere, 0, false},
    };
    Table table{{"TERM", "KOB.CFG", "bytes sent", "median ms", "p99 ms", "CPU median ms",
                 "peak RSS KiB", "C floor median ms", "C floor RSS KiB", "ours/floor (spread)",
                 "C floor with the search median ms", "ours/that (spread)", "goal"},
                {}};
    for (const char* term : {"xterm-256color", "xterm-kitty"}) {
        for (const Case& c : cases) {
            Result r = run(argv[1], argv[2], c, term);
            double median = percentile(r.ours.wall_ms, 50);
            std::string missed;
            auto miss = [&missed](const std::string& what) {
                missed += (missed.empty() ? "" : ", ") + what;
            };
            if (r.to_searching.median() > GOAL_SEARCHING)
                miss("above " + fixed(GOAL_SEARCHING, 2) + "x the floor with the search");
            if (r.to_floor.median() > GOAL_BARE)
                miss("above " + fixed(GOAL_BARE, 1) + "x the floor");
            if (r.ours.peak_kib > GOAL_RSS_KIB)
                miss("above 1 MiB");
            table.rows.push_back(
                {term, c.name, std::to_string(r.output_bytes), fixed(median, 2),
                 fixed(percentile(r.ours.wall_ms, 99), 2), fixed(percentile(r.ours.cpu_ms, 50), 2),
                 std::to_string(r.ours.peak_kib), fixed(percentile(r.floor.wall_ms, 50), 2),
                 std::to_string(r.floor.peak_kib), r.to_floor.text(),
                 fixed(percentile(r.searching.wall_ms, 50), 2), r.to_searching.text(),
                 missed.empty() ? "ok" : "MISSED: " + missed});
        }
    }
    print_table(
        "Start-up", table,
        {"build-bench/kobcfg on a pseudo-terminal of 80x25, " + std::to_string(ROUNDS) +
             " rounds a case, each of " + std::to_string(STARTS_PER_ROUND) +
             " starts of kobcfg and of each C program in turn; a ratio is the median of the "
             "rounds' ratios of medians, the spread the middle 80% of the rounds. Time: from "
             "forkpty to the last byte of the first frame (the load error screen without a "
             "file, else the menu). bytes sent: set-up and first frame.",
         std::string("system PATH: ") + SYSTEM_PATH +
             ", then the folder that holds KOB.CFG in the case that finds it there.",
         "C floor: bench/first_frame.c, linked static, in raw mode writes the same bytes (and "
         "waits for the answer to the query where kobcfg did). Goal: within 1.3x of it, and "
         "peak RSS at most 1 MiB (the kernel's count at exit).",
         "C floor with the search: the same program also looking for KOB.CFG as kobcfg does "
         "(the current folder, then PATH; the exact name first, a folder searched case-blind "
         "only without it, each folder once) while the answer is on its way: the floor of a "
         "start that must search. Goal: within 1.15x of it in every row."});
    return 0;
}
