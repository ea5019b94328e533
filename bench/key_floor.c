/* The floor for a key: a static C program that answers every key with the next of the frames
 * it is given (argv[1] onwards, in turn), with what any such program needs: one wait, one read,
 * one write. Raw mode as kobcfg; ended by a signal. */
#define _GNU_SOURCE
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    struct termios raw;
    if (tcgetattr(STDIN_FILENO, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    sigset_t mask;
    sigemptyset(&mask);
    int next = 1;
    for (;;) {
        struct pollfd in = {STDIN_FILENO, POLLIN, 0};
        if (ppoll(&in, 1, NULL, &mask) < 0)
            continue;
        char bytes[256];
        if (read(STDIN_FILENO, bytes, sizeof bytes) <= 0)
            return 0;
        const char* frame = argv[next];
        size_t count = strlen(frame);
        while (count > 0) {
            ssize_t n = write(STDOUT_FILENO, frame, count);
            if (n <= 0)
                return 1;
            frame += n;
            count -= (size_t)n;
        }
        next = next + 1 < argc ? next + 1 : 1;
    }
}
