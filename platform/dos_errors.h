// How the DOS file services fail: a host failure read as the DOS code a DOS would have given for
// the same trouble, that code as the error number a program sees, and the host's own reason kept
// beside it for messages outside the emulated PC. Used by the services only.
#pragma once

#include <cstdint>

// The DOS code of a host errno; anything not listed is a failing device.
int16_t dos_code_of(int host_error);
// A failure of the service's own finding: error_number for the DOS code, no host reason. -1.
int16_t dos_fail_code(int16_t dos);
// A failure the host reported: error_number for its DOS code, the errno kept. -1.
int16_t dos_fail(int host_error);
// The host reason kept for a failure that reports no error number (the directory search).
void dos_set_host_error(int host_error);
