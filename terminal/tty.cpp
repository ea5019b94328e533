// Signals: every one whose default action ends the process gives the terminal back and then ends it
// by the same signal, crashes included, even where the terminal takes no bytes; a stop from
// outside gives it back and SIGCONT takes it again.
#include "terminal/tty.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

volatile sig_atomic_t tty_resized = 0;
volatile sig_atomic_t tty_continued = 0;
sigset_t tty_wait_mask;

namespace {

constexpr int MAX_STEPS = 16;

struct TtyState {
    termios saved;
    termios raw;
    bool raw_set;
    const char* setups[MAX_STEPS];
    const char* undos[MAX_STEPS];
    volatile sig_atomic_t steps;
    volatile sig_atomic_t sent; // steps counted as on the terminal: their undo is due
    volatile sig_atomic_t restored;
};

TtyState tty{};

// The signals from outside, until they are caught: the mask the program started with, and
// whether they are still held back.
struct HeldSignals {
    sigset_t before;
    bool held;
};
HeldSignals outside{};

// Every signal whose default action ends the process, but SIGKILL, in two sets. Those the
// program's own faults raise are caught from the start: a fault under a blocked signal ends the
// process on the spot. Those that only come from outside (and the real-time ones) are held back
// from the start and caught once the first frame is out, or before the program first waits for
// the terminal, whichever comes first: some fifty system calls that would otherwise come before
// the first frame. One sent in between waits, blocked, and its handler takes it then.
constexpr int FAULT_SIGNALS[] = {
    SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
};
constexpr int OUTSIDE_SIGNALS[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM,
    SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// The signals from outside: those above and the real-time ones.
template <typename Action>
void for_each_outside_signal(Action action) {
    for (int s : OUTSIDE_SIGNALS)
        action(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        action(s);
}

// How long the undo in a signal handler waits for a terminal that takes no bytes: once before
// what it has not read is dropped to make room, once after.
constexpr int SIGNAL_WRITE_WAIT_MS = 500;
constexpr int NO_LIMIT = -1;

int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Writes every part, in order, in as few system calls as the terminal allows: one unless it
// takes only part. Where the terminal is non-blocking and full, waits for room, for at most
// wait_ms (NO_LIMIT: as long as it takes). No allocation, so a signal handler may call it.
bool write_parts(iovec* parts, int count, int wait_ms) {
    const int64_t deadline = now_ms() + wait_ms;
    while (count > 0) {
        if (parts[0].iov_len == 0) {
            ++parts;
            --count;
            continue;
        }
        ssize_t n = writev(STDOUT_FILENO, parts, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) { // a terminal shared with a non-blocking input
            const int64_t left = deadline - now_ms();
            if (wait_ms != NO_LIMIT && left <= 0)
                return false;
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            poll(&out, 1, wait_ms == NO_LIMIT ? -1 : static_cast<int>(left));
            continue;
        }
        if (n <= 0)
            return false;
        auto done = static_cast<size_t>(n);
        while (count > 0 && done >= parts[0].iov_len) {
            done -= parts[0].iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts[0].iov_base = static_cast<char*>(parts[0].iov_base) + done;
            parts[0].iov_len -= done;
        }
    }
    return true;
}

iovec part(const char* bytes, size_t count) {
    return iovec{const_cast<char*>(bytes), count};
}

iovec part(const char* text) {
    return part(text, std::strlen(text));
}

// The setups of steps first .. end-1, then the bytes.
bool write_steps_and(int first, int end, const char* bytes, size_t count) {
    iovec parts[MAX_STEPS + 1];
    int n = 0;
    for (int i = first; i < end; ++i)
        parts[n++] = part(tty.setups[i]);
    parts[n++] = part(bytes, count);
    return write_parts(parts, n, NO_LIMIT);
}

// The undo of every step sent, latest step first, then tail; its parts in order.
bool write_undos(const char* tail, size_t tail_count, int wait_ms) {
    iovec parts[MAX_STEPS + 1];
    int n = 0;
    for (int i = tty.sent - 1; i >= 0; --i)
        parts[n++] = part(tty.undos[i]);
    parts[n++] = part(tail != nullptr ? tail : "", tail != nullptr ? tail_count : 0);
    return write_parts(parts, n, wait_ms);
}

void restore_modes() {
    if (tty.raw_set)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.saved);
}

// A handler gives the terminal back without waiting for ever: a terminal whose reader has stopped
// may never take the undo, and the handler keeps every other signal out, a stop or the end of the
// process with them. The wait for room is bounded; then what the terminal has not read (frames
// of a run that is over, or that is repainted after the stop) is dropped, so that the undo fits,
// and waited for once more.
void restore_in_handler() {
    if (tty.restored)
        return;
    tty.restored = 1;
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0)
        fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    if (!write_undos(nullptr, 0, SIGNAL_WRITE_WAIT_MS)) {
        tcflush(STDOUT_FILENO, TCOFLUSH);
        write_undos(nullptr, 0, SIGNAL_WRITE_WAIT_MS);
    }
    if (flags >= 0 && (flags & O_NONBLOCK) == 0)
        fcntl(STDOUT_FILENO, F_SETFL, flags);
    restore_modes();
}

void set_default_and_raise(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal_number);
}

void on_ending_signal(int signal_number) {
    int saved_errno = errno;
    restore_in_handler();
    set_default_and_raise(signal_number);
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask); // no other handler runs in the middle of a restore
    action.sa_flags = 0;         // no SA_RESTART: a wait for input sees the signal
    sigaction(signal_number, &action, nullptr);
}

void on_stop(int) {
    int saved_errno = errno;
    restore_in_handler();
    set_default_and_raise(SIGTSTP); // stops here until SIGCONT
    // Running again: after SIGCONT, or at once where the system dropped the stop (a group it
    // takes for orphaned, which nobody might continue). Either way the terminal is taken again.
    tty_continued = 1;
    install(SIGTSTP, on_stop);
    errno = saved_errno;
}

void on_continue(int) {
    tty_continued = 1;
}

void on_resize(int) {
    tty_resized = 1;
}

// Keeps signal handlers out while the step list changes.
struct SignalsHeld {
    sigset_t previous;
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &previous);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

} // namespace

const char* tty_refusal() {
    const bool input = isatty(STDIN_FILENO) == 1;
    const bool output = isatty(STDOUT_FILENO) == 1;
    if (!input && !output)
        return "standard input and output are not a terminal";
    if (!input)
        return "standard input is not a terminal";
    if (!output)
        return "standard output is not a terminal";
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0')
        return "TERM is not set, so the screen cannot be controlled";
    if (std::strcmp(term, "dumb") == 0)
        return "TERM is dumb, a terminal without screen control";
    return nullptr;
}

void tty_enter_raw() {
    if (tcgetattr(STDIN_FILENO, &tty.saved) != 0)
        return;
    tty.raw = tty.saved;
    tty.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON | IXOFF);
    tty.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tty.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tty.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    tty.raw.c_cflag |= CS8;
    tty.raw.c_cc[VMIN] = 1;
    tty.raw.c_cc[VTIME] = 0;
    // Every signal blocked while the handlers go in and the modes change; then, in one call, the
    // mask the program runs under: resize and continue held back outside the waits, the signals
    // from outside held back until they are caught.
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &outside.before);
    for (int s : FAULT_SIGNALS)
        install(s, on_ending_signal);
    install(SIGTSTP, on_stop);
    install(SIGCONT, on_continue);
    install(SIGWINCH, on_resize);
    tty.raw_set = tcsetattr(STDIN_FILENO, TCSANOW, &tty.raw) == 0;
    tty_wait_mask = outside.before;
    for_each_outside_signal([](int s) { sigaddset(&tty_wait_mask, s); });
    outside.held = true;
    sigset_t running = tty_wait_mask;
    sigaddset(&running, SIGCONT);
    sigaddset(&running, SIGWINCH);
    sigprocmask(SIG_SETMASK, &running, nullptr);
}

void tty_catch_outside_signals() {
    if (!outside.held)
        return;
    outside.held = false;
    // Let in as they were when the program started: one its parent blocked stays blocked.
    sigset_t release;
    sigemptyset(&release);
    for_each_outside_signal([&release](int s) {
        install(s, on_ending_signal);
        if (sigismember(&outside.before, s) == 0)
            sigaddset(&release, s);
    });
    tty_wait_mask = outside.before;
    sigprocmask(SIG_UNBLOCK, &release, nullptr);
}

// A handler sees a step only once it is whole: the count goes up last.
void tty_step(const char* setup, const char* undo) {
    if (tty.steps == MAX_STEPS || tty.restored)
        return;
    tty.setups[tty.steps] = setup;
    tty.undos[tty.steps] = undo;
    tty.steps = tty.steps + 1;
}

void tty_restore(const char* tail, size_t tail_count) {
    if (tty.restored)
        return;
    tty.restored = 1;
    write_undos(tail, tail_count, NO_LIMIT);
    restore_modes();
}

void tty_reapply() {
    SignalsHeld held;
    if (tty.raw_set) // a stop by SIGSTOP may have let the shell reset the modes
        tcsetattr(STDIN_FILENO, TCSANOW, &tty.raw);
    if (!tty.restored)
        return;
    // Only what was sent before the stop; the rest goes with the next write as before.
    write_steps_and(0, tty.sent, "", 0);
    tty.restored = 0;
}

bool tty_write(const char* bytes, size_t count) {
    // A write may wait for a terminal that takes no bytes; the signals from outside must not wait
    // with it.
    if (outside.held) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        if (poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0)
            tty_catch_outside_signals();
    }
    // Counted as sent before the write: an undo of a step that never arrived does no harm, a
    // step left on the terminal by a signal in between would.
    const int first = tty.sent;
    const int end = tty.steps;
    tty.sent = end;
    return write_steps_and(first, end, bytes, count);
}
