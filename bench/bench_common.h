// What every benchmark shares: a table printed as Markdown, percentiles, a scratch folder and
// KOB.CFG files written by the product's own writer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// The title, the table, then the notes, each note on its own line.
void print_table(const std::string& title, const Table& table,
                 const std::vector<std::string>& notes = {});

// KOBCFG_BENCH_SMOKE set: one short round of everything, as the tests run each benchmark once to
// see that it works; the figures then mean nothing.
bool smoke_run();
// full, or 1 in a smoke run.
int rounds_or_one(int full);

// The machine the run is on: CPUs online, the CPU model, the CPUs this process may run on.
void print_machine();

// p from 0 to 100, nearest rank; 0 for no values.
double percentile(std::vector<double> values, double p);
std::string fixed(double value, int decimals);
// a / b as "1.23x", or "-" when b is 0.
std::string ratio(double a, double b);

// Ratios taken round by round, ours and the floor measured alternately within each round, so
// that a machine busy for a moment weighs on both sides of one ratio alike. The figure is the
// median round; its spread, the middle 80% of the rounds.
struct RoundRatios {
    std::vector<double> ratios;
    double median() const { return percentile(ratios, 50); }
    // "1.12x (1.05-1.20)".
    std::string text() const;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Writes folder/KOB.CFG: the defaults with their bindings cut or extended to binding_count
// (made-up keys after the default ones). Returns the file's size.
std::uintmax_t write_config_file(const std::filesystem::path& folder, int binding_count);
