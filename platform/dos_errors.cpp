#include "platform/dos_errors.h"

#include <cerrno>

#include "platform/dos_files.h"
#include "program/errors.h"

namespace {

// The host's own reason for the last failure, for messages outside the emulated PC.
int last_host_error = 0;

// How a host failure reads as a DOS code: what a DOS would have reported for the same trouble.
// Anything not listed is a failing device.
struct HostError {
    int host;
    int16_t dos;
};
constexpr HostError HOST_ERRORS[] = {
    {ENOENT, DOS_FILE_NOT_FOUND},       {ENOTDIR, DOS_PATH_NOT_FOUND},
    {ENAMETOOLONG, DOS_PATH_NOT_FOUND}, {ELOOP, DOS_PATH_NOT_FOUND},
    {EMFILE, DOS_TOO_MANY_OPEN_FILES},  {ENFILE, DOS_TOO_MANY_OPEN_FILES},
    {EACCES, DOS_ACCESS_DENIED},        {EPERM, DOS_ACCESS_DENIED},
    {EROFS, DOS_ACCESS_DENIED},         {EISDIR, DOS_ACCESS_DENIED},
    {ETXTBSY, DOS_ACCESS_DENIED},       {EBUSY, DOS_ACCESS_DENIED},
    {EBADF, DOS_INVALID_HANDLE},        {EIO, DOS_CRITICAL_ERROR},
    {ENOSPC, DOS_CRITICAL_ERROR},       {EDQUOT, DOS_CRITICAL_ERROR},
    {ENXIO, DOS_CRITICAL_ERROR},        {ENODEV, DOS_CRITICAL_ERROR},
};

// The error number a program sees for a DOS code, as the C library of a DOS compiler gives it.
struct DosTranslation {
    int16_t dos;
    int16_t number;
};
constexpr DosTranslation DOS_TRANSLATIONS[] = {
    {2, 2}, {3, 2}, {18, 2}, {4, 4}, {5, 5}, {12, 5}, {32, 5}, {33, 5}, {6, 6}, {83, 40},
};

} // namespace

int16_t dos_code_of(int host_error) {
    for (const HostError& e : HOST_ERRORS)
        if (e.host == host_error)
            return e.dos;
    return DOS_CRITICAL_ERROR;
}

// A failure of the service's own finding: the host reported none.
int16_t dos_fail_code(int16_t dos) {
    last_host_error = 0;
    error_number = 40;
    for (const DosTranslation& t : DOS_TRANSLATIONS)
        if (t.dos == dos)
            error_number = t.number;
    return -1;
}

int16_t dos_fail(int host_error) {
    dos_fail_code(dos_code_of(host_error));
    last_host_error = host_error;
    return -1;
}

void dos_set_host_error(int host_error) {
    last_host_error = host_error;
}

int dos_last_host_error() {
    return last_host_error;
}

void dos_clear_host_error() {
    last_host_error = 0;
}
