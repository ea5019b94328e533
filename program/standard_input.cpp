/*
 * Gathers standard input chunk by chunk until it ends, fails or passes the limit.
 */
#include "program/standard_input.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

std::string read_standard_input(size_t limit, std::string& bytes) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0)
            return "";
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd in{STDIN_FILENO, POLLIN, 0};
            poll(&in, 1, -1);
            continue;
        }
        if (n < 0)
            return std::strerror(errno);
        bytes.append(buffer, static_cast<size_t>(n));
        // Tested after a whole chunk is appended: with limit 100, a first read of 300 bytes leaves
        // all 300 in bytes.
        if (bytes.size() > limit)
            return "";
    }
}
