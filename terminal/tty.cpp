// Signals: termination and hang-up give the terminal back and then end the process by the same
// signal; crashes do the same; a stop from outside gives it back and SIGCONT takes it again.
#include "terminal/tty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

volatile sig_atomic_t tty_resized = 0;
volatile sig_atomic_t tty_continued = 0;
sigset_t tty_wait_mask;

namespace {

constexpr int MAX_STEPS = 8;

struct TtyState {
    termios saved;
    termios raw;
    bool raw_set;
    const char* setups[MAX_STEPS];
    const char* undos[MAX_STEPS];
    volatile sig_atomic_t steps;
    volatile sig_atomic_t restored;
};

TtyState tty{};

constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP,  SIGSEGV,
                                  SIGBUS,  SIGFPE, SIGILL,  SIGABRT, SIGSYS};

void write_all(const char* bytes) {
    tty_write(bytes, std::strlen(bytes));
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
    tty_restore();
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
    tty_restore();
    set_default_and_raise(SIGTSTP); // stops here until SIGCONT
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

bool tty_usable() {
    const char* term = std::getenv("TERM");
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && term != nullptr &&
           *term != '\0' && std::strcmp(term, "dumb") != 0;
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
    {
        SignalsHeld held;
        for (int s : ENDING_SIGNALS)
            install(s, on_ending_signal);
        install(SIGTSTP, on_stop);
        install(SIGCONT, on_continue);
        install(SIGWINCH, on_resize);
        tty.raw_set = tcsetattr(STDIN_FILENO, TCSANOW, &tty.raw) == 0;
    }
    sigset_t held_back;
    sigemptyset(&held_back);
    sigaddset(&held_back, SIGCONT);
    sigaddset(&held_back, SIGWINCH);
    sigprocmask(SIG_BLOCK, &held_back, &tty_wait_mask);
}

void tty_step(const char* setup, const char* undo) {
    SignalsHeld held;
    if (tty.steps == MAX_STEPS || tty.restored)
        return;
    write_all(setup);
    tty.setups[tty.steps] = setup;
    tty.undos[tty.steps] = undo;
    tty.steps = tty.steps + 1;
}

void tty_restore() {
    if (tty.restored)
        return;
    tty.restored = 1;
    for (int i = tty.steps - 1; i >= 0; --i)
        write_all(tty.undos[i]);
    if (tty.raw_set)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.saved);
}

void tty_reapply() {
    SignalsHeld held;
    if (tty.raw_set) // a stop by SIGSTOP may have let the shell reset the modes
        tcsetattr(STDIN_FILENO, TCSANOW, &tty.raw);
    if (!tty.restored)
        return;
    for (int i = 0; i < tty.steps; ++i)
        write_all(tty.setups[i]);
    tty.restored = 0;
}

bool tty_write(const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}
