/*
 * Runs a program on a pseudo-terminal, plays the terminal at the other end and gathers what the
 * program writes. pty_start launches it, pty_write sends keys, and the two reading calls append to
 * the one growing output buffer. The terminal's reply is sent from inside the reads, so a program
 * that waits for it gets no further until its caller reads. A run ends with pty_stop or
 * pty_wait_exit, which reaps the process and closes the master side.
 */
#include "bench/pty_terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program's question ends with the device attributes request, which every terminal answers.
constexpr char QUERY_START[] = "\x1b[?u";
constexpr char QUERY_END[] = "\x1b[c";
// As xterm 379 answers: no kitty flags; what it is, its modifyOtherKeys mode, its attributes.
constexpr char LEGACY_REPLY[] = "\x1b[>41;379;0c\x1b[>4;0m\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
// As kitty 0.26 answers: its flags, a VT220 with its version, its attributes.
constexpr char KITTY_REPLY[] = "\x1b[?0u\x1b[>1;4000;26c\x1b[?62;c";

// One read with a timeout; false when nothing came in time or the program has gone.
bool read_some(PtyProgram& program, int timeout_ms) {
    pollfd fd{program.master, POLLIN, 0};
    int ready = poll(&fd, 1, timeout_ms);
    // An interrupted poll gives -1 and counts as nothing read, just like a timeout.
    if (ready <= 0)
        return false;
    char bytes[4096];
    ssize_t n = read(program.master, bytes, sizeof bytes);
    if (n <= 0)
        return false; // EIO: the program closed its terminal
    program.last_read_us = now_us();
    program.output.append(bytes, static_cast<size_t>(n));
    // The search covers all output so far, so a query split across two reads is still found. Once
    // answered, npos skips the search and no second reply goes out.
    size_t asked = program.answered ? std::string::npos : program.output.find(QUERY_START);
    if (asked != std::string::npos && program.output.find(QUERY_END, asked) != std::string::npos) {
        program.answered = true;
        program.answered_at = program.output.size();
        pty_write(program, program.kitty ? KITTY_REPLY : LEGACY_REPLY);
    }
    return true;
}

} // namespace

double now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

PtyProgram pty_start(const PtyLaunch& launch) {
    std::filesystem::create_directories(launch.folder / "bin");
    std::vector<std::string> words = launch.wrapper;
    // Made absolute because the child changes folder before execve, where a relative path would no
    // longer lead to the program.
    words.push_back(std::filesystem::absolute(launch.program).string());
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    // These pointers lead into the strings of words, which must not change or grow from here on.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string folder = launch.folder.string();
    std::string env_path =
        "PATH=" + (launch.path.empty() ? (launch.folder / "bin").string() : launch.path);
    std::string env_home = "HOME=" + folder;
    std::string env_term = "TERM=" + launch.term;
    std::vector<char*> envp{env_term.data(), const_cast<char*>("LANG=C.UTF-8"), env_path.data(),
                            env_home.data(), nullptr};

    winsize size{};
    size.ws_row = static_cast<unsigned short>(launch.rows);
    size.ws_col = static_cast<unsigned short>(launch.columns);
    PtyProgram program{};
    program.kitty = launch.kitty;
    program.pid = forkpty(&program.master, nullptr, nullptr, &size);
    if (program.pid < 0)
        throw std::runtime_error("forkpty failed");
    if (program.pid == 0) {
        // execve takes argv[0] as a path and does not search PATH, so a wrapper must be given by
        // its path. _exit leaves the stdio buffers copied from the parent unflushed.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return program;
}

// total is a length of the whole output since the start, not a count of new bytes.
bool pty_read_until(PtyProgram& program, size_t total, int timeout_ms) {
    double deadline = now_us() + timeout_ms * 1000.0;
    while (program.output.size() < total) {
        // Cut to whole milliseconds: with 0.6 ms left this is 0 and the wait ends as timed out.
        int left = static_cast<int>((deadline - now_us()) / 1000.0);
        if (left <= 0 || !read_some(program, left))
            return false;
    }
    return true;
}

// The quiet time starts afresh after each read, so a program that keeps writing keeps this loop
// going.
void pty_read_quiet(PtyProgram& program, int quiet_ms) {
    while (read_some(program, quiet_ms)) {
    }
}

void pty_write(PtyProgram& program, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(program.master, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("writing to the pseudo-terminal failed");
        done += static_cast<size_t>(n);
    }
}

// Counts the process started by pty_start, which is the wrapper when there is one. Gives 0 when
// the clock cannot be read.
double pty_cpu_us(const PtyProgram& program) {
    clockid_t clock{};
    timespec ts{};
    if (clock_getcpuclockid(program.pid, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return 0;
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

rusage pty_stop(PtyProgram& program) {
    kill(program.pid, SIGTERM);
    return pty_wait_exit(program, 5000);
}

rusage pty_wait_exit(PtyProgram& program, int timeout_ms) {
    double deadline = now_us() + timeout_ms * 1000.0;
    rusage usage{};
    int status = 0;
    // Keep reading, so that the program never blocks on a full terminal while it ends.
    while (wait4(program.pid, &status, WNOHANG, &usage) == 0) {
        if (now_us() > deadline) {
            kill(program.pid, SIGKILL);
            wait4(program.pid, &status, 0, &usage);
            break;
        }
        // Once the terminal is closed read_some fails at once; the short sleep keeps the loop from
        // spinning until the process can be reaped.
        if (!read_some(program, 20))
            usleep(1000);
    }
    close(program.master);
    return usage;
}

std::string key_bytes(const std::string& key, bool kitty) {
    // With every key reported as an escape code, text keys come as CSI code u too.
    if (key == "Enter")
        return kitty ? "\x1b[13u" : "\r";
    if (key == "Esc")
        return kitty ? "\x1b[27u" : "\x1b";
    if (key == "F9")
        return "\x1b[20~";
    // For example "a" becomes ESC [97u with the kitty protocol and stays "a" without it.
    return kitty ? "\x1b[" + std::to_string(static_cast<unsigned char>(key[0])) + "u" : key;
}

std::string program_argument(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s path/to/kobcfg\n", argv[0]);
        std::exit(2);
    }
    return argv[1];
}
