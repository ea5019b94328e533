// Key to frame: the real program on a pseudo-terminal, a key written, the time until the frame
// that answers it has arrived whole, and the program's own CPU time per key. Legacy terminal
// and kitty keyboard protocol side by side, in the same run.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/pty_terminal.h"

namespace {

constexpr int QUIET_MS = 150; // no byte this long: the frame was whole
constexpr int FRAME_TIMEOUT_MS = 2000;

struct Measure {
    const char* name;
    std::vector<std::string> cycle; // keys that bring the menu back to where it was
    std::vector<bool> timed;        // which keys of the cycle are measured
    int cycles_legacy;
    int cycles_kitty;
};

struct Result {
    std::vector<double> latency_us;
    std::vector<double> cpu_us;
    size_t frame_bytes;
};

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

Result run(const std::string& kobcfg, const Measure& measure, bool kitty) {
    ScratchFolder folder;
    write_config_file(folder.path(), 56);
    PtyProgram program = pty_start(PtyLaunch{kobcfg, folder.path(), kitty, 25, 80, {}});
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

    Result result{{}, {}, 0};
    int cycles = kitty ? measure.cycles_kitty : measure.cycles_legacy;
    double cpu_before = pty_cpu_us(program);
    size_t last_timed = 0;
    for (int c = 0; c < cycles; ++c) {
        for (size_t k = 0; k < keys.size(); ++k) {
            double latency = timed_key(program, keys[k], frames[k]);
            double cpu_now = pty_cpu_us(program);
            if (measure.timed[k]) {
                result.latency_us.push_back(latency);
                result.cpu_us.push_back(cpu_now - cpu_before);
                last_timed = k;
            }
            cpu_before = cpu_now;
        }
    }
    result.frame_bytes = frames[last_timed].size();
    pty_stop(program);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    std::string kobcfg = program_argument(argc, argv);
    const Measure measures[] = {
        {"menu toggles a, c, d", {"a", "c", "d", "a", "c", "d"}, {1, 1, 1, 1, 1, 1}, 200, 200},
        {"remap dialog opens (F9)", {"F9", "Enter"}, {1, 0}, 1000, 1000},
        {"remap dialog returns (Enter)", {"F9", "Enter"}, {0, 1}, 1000, 1000},
        {"lone Esc (leaves the dialog)", {"F9", "Esc"}, {0, 1}, 200, 1000},
    };
    Table table{{"terminal", "key", "keys", "frame bytes", "median us", "p99 us", "CPU median us",
                 "CPU p99 us", "goal"},
                {}};
    for (bool kitty : {false, true}) {
        for (const Measure& measure : measures) {
            Result r = run(kobcfg, measure, kitty);
            double median = percentile(r.latency_us, 50);
            double cpu_median = percentile(r.cpu_us, 50);
            bool esc = std::string(measure.name).starts_with("lone Esc");
            std::string goal = cpu_median < 1000 ? "ok" : "MISSED: CPU above 1 ms";
            if (esc && !kitty && percentile(r.latency_us, 99) > 50000)
                goal = "MISSED: Esc above 50 ms";
            table.rows.push_back({kitty ? "kitty protocol" : "legacy", measure.name,
                                  std::to_string(r.latency_us.size()),
                                  std::to_string(r.frame_bytes), fixed(median, 0),
                                  fixed(percentile(r.latency_us, 99), 0), fixed(cpu_median, 0),
                                  fixed(percentile(r.cpu_us, 99), 0), goal});
        }
    }
    print_table("Key to frame", table,
                {"build-bench/kobcfg on a pseudo-terminal of 80x25 (TERM=xterm-256color), the "
                 "defaults in KOB.CFG. Time: from writing the key to reading the last byte of "
                 "the frame that answers it. CPU: the program's own, per key.",
                 "legacy: answers the query as xterm does (no kitty protocol), so a lone ESC waits "
                 "for the decoder's timeout; kitty protocol: every key arrives as an escape code "
                 "and Esc needs no wait."});
    return 0;
}
