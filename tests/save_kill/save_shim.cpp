// Preloaded into the save driver by the kill tests: counts the file system calls a save makes and
// stops the process at any one of them, or makes one fail, so that every point of a save can be
// hit on demand. Set by the environment:
//   SAVE_SHIM_SIGNAL_AT=N    before the N-th counted call, send SAVE_SHIM_SIGNAL (default 9)
//   SAVE_SHIM_FAIL=NAME:K:E  the K-th call of NAME fails with errno E, without reaching the host;
//                            EPIPE and EFBIG raise SIGPIPE and SIGXFSZ first, as a pipe without
//                            a reader and a file size limit do. NAME "create" stands for the opens
//                            that make a file (O_CREAT or O_TMPFILE), whichever function opens
//   SAVE_SHIM_NO_TMPFILE=1   the file system takes no unnamed file (O_TMPFILE)
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long counted = 0;

long env_number(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : fallback;
}

// Whether this call of name is the one that must fail; errno set then.
bool fails(const char* name) {
    static long calls_of_name = 0;
    const char* fail = std::getenv("SAVE_SHIM_FAIL");
    if (fail == nullptr)
        return false;
    const size_t length = std::strcspn(fail, ":");
    if (std::strncmp(fail, name, length) != 0 || name[length] != '\0')
        return false;
    long k = 0;
    int error = 0;
    if (std::sscanf(fail + length, ":%ld:%d", &k, &error) != 2 || ++calls_of_name != k)
        return false;
    if (error == EPIPE || error == EFBIG)
        syscall(SYS_kill, syscall(SYS_getpid), error == EPIPE ? SIGPIPE : SIGXFSZ);
    errno = error;
    return true;
}

// Counts a call and acts if this is the one; true when it must fail (errno set).
bool arrive(const char* name) {
    static const long signal_at = env_number("SAVE_SHIM_SIGNAL_AT", 0);
    static const long signal_number = env_number("SAVE_SHIM_SIGNAL", SIGKILL);
    if (++counted == signal_at)
        syscall(SYS_kill, syscall(SYS_getpid), signal_number);
    return fails(name);
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool creates(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

bool refuse_tmpfile(int flags) {
    if ((flags & O_TMPFILE) != O_TMPFILE || std::getenv("SAVE_SHIM_NO_TMPFILE") == nullptr)
        return false;
    errno = EOPNOTSUPP;
    return true;
}

} // namespace

#define SHIM_UNPAREN(...) __VA_ARGS__
// An open, whose mode comes only with the flags that create.
#define SHIM_OPEN(NAME, PARAMETERS, ARGUMENTS)                                                     \
    extern "C" int NAME(SHIM_UNPAREN PARAMETERS, int flags, ...) {                                 \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;             \
        va_end(args);                                                                              \
        if (arrive(#NAME) || refuse_tmpfile(flags) || (creates(flags) && fails("create")))         \
            return -1;                                                                             \
        return next<int (*)(SHIM_UNPAREN PARAMETERS, int, ...)>(#NAME)(SHIM_UNPAREN ARGUMENTS,     \
                                                                       flags, mode);               \
    }
// A call passed on as it is, after counting.
#define SHIM_CALL(RESULT, NAME, PARAMETERS, ARGUMENTS)                                             \
    extern "C" RESULT NAME PARAMETERS {                                                            \
        if (arrive(#NAME))                                                                         \
            return -1;                                                                             \
        return next<RESULT(*) PARAMETERS>(#NAME) ARGUMENTS;                                        \
    }

SHIM_OPEN(open, (const char* path), (path))
SHIM_OPEN(open64, (const char* path), (path))
SHIM_OPEN(openat, (int folder, const char* path), (folder, path))
SHIM_OPEN(openat64, (int folder, const char* path), (folder, path))
SHIM_CALL(ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
SHIM_CALL(ssize_t, pwrite, (int fd, const void* b, size_t n, off_t at), (fd, b, n, at))
SHIM_CALL(ssize_t, pwrite64, (int fd, const void* b, size_t n, off_t at), (fd, b, n, at))
SHIM_CALL(int, fsync, (int fd), (fd))
SHIM_CALL(int, fdatasync, (int fd), (fd))
SHIM_CALL(int, ftruncate, (int fd, off_t n), (fd, n))
SHIM_CALL(int, ftruncate64, (int fd, off_t n), (fd, n))
SHIM_CALL(int, linkat, (int a, const char* p, int b, const char* q, int f), (a, p, b, q, f))
SHIM_CALL(int, renameat, (int a, const char* p, int b, const char* q), (a, p, b, q))
SHIM_CALL(int, rename, (const char* p, const char* q), (p, q))
SHIM_CALL(int, unlinkat, (int a, const char* p, int f), (a, p, f))
SHIM_CALL(int, unlink, (const char* p), (p))
SHIM_CALL(int, fchown, (int fd, uid_t u, gid_t g), (fd, u, g))
SHIM_CALL(int, fchmod, (int fd, mode_t m), (fd, m))
SHIM_CALL(int, fsetxattr, (int fd, const char* n, const void* v, size_t s, int f), (fd, n, v, s, f))
SHIM_CALL(int, close, (int fd), (fd))
