// The real program on a pseudo-terminal, with the benchmark as its terminal: it answers the
// keyboard protocol query, types keys and reads what the program draws.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct PtyLaunch {
    std::string program;
    std::filesystem::path folder; // the current directory
    bool kitty;                   // answer the query as a terminal with the kitty protocol
    int rows;
    int columns;
    std::vector<std::string> wrapper; // a command the program runs under, e.g. strace
    std::string term = "xterm-256color";
    std::string path = "";              // PATH; empty: the folder's own empty "bin" folder
    std::vector<std::string> arguments; // after the program
};

// The PATH of a Debian system as root has it: six folders, /sbin and /bin links to /usr's.
constexpr const char* SYSTEM_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

struct PtyProgram {
    pid_t pid;
    int master;
    bool kitty;
    bool answered;      // the query has had its reply
    std::string output; // everything the program wrote so far
    double last_read_us;
    size_t answered_at; // the output's size when the query was answered
};

// Monotonic microseconds.
double now_us();

// Forks the program on a fresh pseudo-terminal in a clean environment: TERM and PATH as the
// launch says, LANG=C.UTF-8, HOME the folder.
PtyProgram pty_start(const PtyLaunch& launch);
// Reads until the output holds total bytes; false on timeout or when the program ended first.
bool pty_read_until(PtyProgram& program, size_t total, int timeout_ms);
// Reads until nothing more came for quiet_ms.
void pty_read_quiet(PtyProgram& program, int quiet_ms);
void pty_write(PtyProgram& program, const std::string& bytes);
// The program's CPU time so far, in microseconds.
double pty_cpu_us(const PtyProgram& program);
// Ends the program (SIGTERM) and returns its resource usage.
rusage pty_stop(PtyProgram& program);
// Reads until the program closes the terminal, then reaps it.
rusage pty_wait_exit(PtyProgram& program, int timeout_ms);

// The program to run, the one argument of a benchmark; exits with a usage line without it.
std::string program_argument(int argc, char** argv);

// A key as the terminal sends it, by name: a letter or digit, "Enter", "Esc" or "F9".
std::string key_bytes(const std::string& key, bool kitty);
