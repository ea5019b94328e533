/*
 * Prints benchmark results as Markdown on stdout, reduces timings to ranks and ratios, and
 * prepares the files a benchmark reads. The figures build on each other: a spread comes from
 * percentiles, which are then formatted as fixed decimals. Writing a configuration goes through
 * process-wide state, namely current_config, the current folder and PATH, so it must not run
 * beside other threads that use them.
 */
#include "bench/bench_common.h"

#include <fstream>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "config_file/config_io.h"
#include "program/config_record.h"
#include "program/errors.h"

void print_table(const std::string& title, const Table& table,
                 const std::vector<std::string>& notes) {
    // The header sets the number of columns: extra cells in a row are dropped, missing ones print
    // empty.
    std::vector<size_t> widths(table.header.size(), 3);
    auto widen = [&widths](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], cells[i].size());
    };
    widen(table.header);
    for (const auto& row : table.rows)
        widen(row);
    auto line = [&widths](const std::vector<std::string>& cells) {
        std::string out = "|";
        for (size_t i = 0; i < widths.size(); ++i) {
            std::string cell = i < cells.size() ? cells[i] : "";
            // The subtraction is unsigned and cannot wrap, because widen has already measured the
            // header and every row.
            out += " " + cell + std::string(widths[i] - cell.size(), ' ') + " |";
        }
        std::puts(out.c_str());
    };
    std::printf("\n### %s\n\n", title.c_str());
    line(table.header);
    std::string rule = "|";
    for (size_t w : widths)
        rule += std::string(w + 2, '-') + "|";
    std::puts(rule.c_str());
    for (const auto& row : table.rows)
        line(row);
    if (!notes.empty())
        std::puts("");
    for (const auto& note : notes)
        std::printf("%s\n", note.c_str());
    std::fflush(stdout);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // With four values, p = 50 gives rank 2, the second smallest, and p = 90 gives ceil(3.6) = 4,
    // the largest. p = 0 gives rank 0, which the clamp raises to 1.
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ratio(double a, double b) {
    return b == 0 ? "-" : fixed(a / b, 2) + "x";
}

bool smoke_run() {
    const char* smoke = std::getenv("KOBCFG_BENCH_SMOKE");
    // A variable that is set but empty counts as not set.
    return smoke != nullptr && *smoke != '\0';
}

int rounds_or_one(int full) {
    return smoke_run() ? 1 : full;
}

std::string RoundRatios::text() const {
    if (ratios.empty())
        return "-";
    // Ratios 1.1, 1.2 and 1.3 give "1.20x (1.10-1.30)". Up to nine rounds, the spread is simply
    // the lowest and the highest.
    return fixed(median(), 2) + "x (" + fixed(percentile(ratios, 10), 2) + "-" +
           fixed(percentile(ratios, 90), 2) + ")";
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kobcfg-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable buffer, and path_ is
    // taken from it only afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // With an error code, a folder that cannot be removed is left behind instead of throwing out
    // of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

bool bound(const ConfigRecord& record, int count, KeyCode key) {
    for (int i = 0; i < count; ++i)
        if (record.bindings[i].key == key)
            return true;
    return false;
}

} // namespace

std::uintmax_t write_config_file(const std::filesystem::path& folder, int binding_count) {
    current_config = DEFAULT_CONFIG;
    // binding_count must fit both the bindings array and an int16_t. Below the default count the
    // loop adds nothing and the list is just cut.
    int count = std::min<int>(binding_count, current_config.binding_count);
    for (KeyCode key = 0x0100; count < binding_count; ++key) {
        if (bound(current_config, count, key))
            continue;
        // Commands cycle from 1 to COMMAND_COUNT: a count equal to COMMAND_COUNT gives 1 again.
        auto command = static_cast<CommandNumber>(1 + count % COMMAND_COUNT);
        current_config.bindings[count++] = KeyBinding{key, command};
    }
    current_config.binding_count = static_cast<int16_t>(count);

    // The writer looks for an existing file first: nothing on PATH may take part.
    std::filesystem::path previous = std::filesystem::current_path();
    const char* old_path = std::getenv("PATH");
    // Copied because unsetenv may invalidate the text getenv returned; old_path then only tells an
    // unset PATH from an empty one.
    std::string saved_path = old_path != nullptr ? old_path : "";
    unsetenv("PATH");
    std::filesystem::current_path(folder);
    int16_t result = save_config();
    std::filesystem::current_path(previous);
    if (old_path != nullptr)
        setenv("PATH", saved_path.c_str(), 1);
    // Checked after the folder and PATH are restored, so a failed save leaves neither changed.
    if (result != 0)
        throw std::runtime_error("save_config failed with error " + std::to_string(result));
    return std::filesystem::file_size(folder / "KOB.CFG");
}

void print_machine() {
    std::string model = "unknown";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.starts_with("model name")) {
            // Skips the colon and the space after it; the first CPU listed stands for all.
            model = line.substr(line.find(':') + 2);
            break;
        }
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the call fails, the count is 0 and the zeroed set leaves the list empty.
    int allowed = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) {
            if (!list.empty())
                list += ',';
            list += std::to_string(cpu);
        }
    std::printf("\n### Machine\n\n%ld CPUs online (%s); this run on %d of them (%s).\n",
                sysconf(_SC_NPROCESSORS_ONLN), model.c_str(), allowed, list.c_str());
}
