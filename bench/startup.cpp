// Start-up: from fork and exec of the real program on a pseudo-terminal to the first complete
// frame, its CPU time, and its peak resident memory, with no KOB.CFG, a valid one and one of
// 512 bindings, side by side.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/pty_terminal.h"

namespace {

constexpr int RUNS = 200;
constexpr int QUIET_MS = 300;

struct Case {
    const char* name;
    std::optional<int> bindings; // none: no KOB.CFG
};

struct Result {
    std::uintmax_t file_bytes;
    size_t output_bytes;
    std::vector<double> wall_ms;
    std::vector<double> cpu_ms;
    long peak_kib;
};

Result run(const std::string& kobcfg, const Case& c) {
    ScratchFolder folder;
    Result result{0, 0, {}, {}, 0};
    if (c.bindings)
        result.file_bytes = write_config_file(folder.path(), *c.bindings);
    PtyLaunch launch{kobcfg, folder.path(), false, 25, 80, {}};

    // A first run learns everything the program sends up to the first frame.
    PtyProgram first = pty_start(launch);
    pty_read_quiet(first, QUIET_MS);
    std::string expected = first.output;
    pty_stop(first);
    result.output_bytes = expected.size();

    for (int i = 0; i < RUNS; ++i) {
        double start = now_us();
        PtyProgram program = pty_start(launch);
        if (!pty_read_until(program, expected.size(), 5000) ||
            program.output.compare(0, expected.size(), expected) != 0)
            throw std::runtime_error("the first frame differed from the one learnt");
        result.wall_ms.push_back((program.last_read_us - start) / 1000.0);
        result.cpu_ms.push_back(pty_cpu_us(program) / 1000.0);
        rusage usage = pty_stop(program);
        result.peak_kib = std::max(result.peak_kib, usage.ru_maxrss);
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    std::string kobcfg = program_argument(argc, argv);
    const Case cases[] = {{"none", std::nullopt}, {"valid (defaults)", 56}, {"512 bindings", 512}};
    Table table{{"KOB.CFG", "file bytes", "bytes sent", "runs", "median ms", "p99 ms",
                 "CPU median ms", "peak RSS KiB", "goal"},
                {}};
    for (const Case& c : cases) {
        Result r = run(kobcfg, c);
        double median = percentile(r.wall_ms, 50);
        std::string goal = "ok";
        if (median >= 5)
            goal = "MISSED: above 5 ms";
        if (r.peak_kib >= 4096)
            goal = (goal == "ok" ? "MISSED: " : goal + ", ") + "above 4 MiB";
        table.rows.push_back({c.name, c.bindings ? std::to_string(r.file_bytes) : "-",
                              std::to_string(r.output_bytes), std::to_string(r.wall_ms.size()),
                              fixed(median, 2), fixed(percentile(r.wall_ms, 99), 2),
                              fixed(percentile(r.cpu_ms, 50), 2), std::to_string(r.peak_kib),
                              goal});
    }
    print_table("Start-up", table,
                {"build-bench/kobcfg on a pseudo-terminal of 80x25 (TERM=xterm-256color, "
                 "PATH an empty folder). Time: from forkpty to the last byte of the first frame "
                 "(the load error screen without a file, else the menu), the answer to the "
                 "keyboard protocol query included. bytes sent: set-up and first frame.",
                 "CPU: the program's own up to that frame. Peak RSS: the largest of all runs, "
                 "from the kernel's count at exit."});
    return 0;
}
