/* The floor for start-up: a static C program that does what kobcfg does up to its first frame,
 * and no more. Raw mode, the bytes kobcfg writes before the terminal answers its query (argv[1]),
 * then, when argv[2] is not empty, the answer read and argv[2] written. Then it waits for input
 * until it is ended, as kobcfg does. */
#include <string.h>
#include <termios.h>
#include <unistd.h>

static void put(const char* bytes) {
    size_t count = strlen(bytes);
    while (count > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, count);
        if (n <= 0)
            _exit(1);
        bytes += n;
        count -= (size_t)n;
    }
}

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    struct termios saved, raw;
    if (tcgetattr(STDIN_FILENO, &saved) == 0) {
        raw = saved;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    put(argv[1]);
    char byte = 0;
    if (argv[2][0] != '\0') {
        while (read(STDIN_FILENO, &byte, 1) == 1 && byte != 'c') {
        }
        put(argv[2]);
    }
    while (read(STDIN_FILENO, &byte, 1) == 1) {
    }
    return 0;
}
