#include "program/report_line.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

// Writes all of text to standard error; false when the pipe has no reader left.
bool write_all(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) { // a terminal left non-blocking by another program
            pollfd out{STDERR_FILENO, POLLOUT, 0};
            poll(&out, 1, -1);
            continue;
        }
        if (n <= 0)
            return !(n < 0 && errno == EPIPE);
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void report_line(const std::string& line) {
    // SIGPIPE is held for this one write, as a send without signal would, and the one the write
    // raised is taken back before it is let through. The handlers stay as they are; a SIGPIPE
    // that was already pending still arrives.
    sigset_t pipe_signal;
    sigset_t before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_signal, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool already_pending = sigismember(&pending, SIGPIPE) == 1;

    if (!write_all(line + '\n') && !already_pending) {
        const timespec no_wait{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}
