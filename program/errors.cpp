/*
 * Keeps one error number for the whole process and turns such numbers into display text by a
 * bounds-checked table lookup.
 */
#include "program/errors.h"

int16_t error_number = 0;

// The index is the error number, so the empty entries hold their places: without the one at 14, 18
// would no longer give "No more files".
const char* const ERROR_TEXTS[ERROR_TEXT_COUNT] = {
    "Error 0",
    "Invalid function number",
    "No such file or directory",
    "Path not found",
    "Too many open files",
    "Permission denied",
    "Bad file number",
    "Memory arena trashed",
    "Not enough memory",
    "Invalid memory block address",
    "Invalid environment",
    "Invalid format",
    "Invalid access code",
    "Invalid data",
    "",
    "No such device",
    "Attempted to remove current directory",
    "Not same device",
    "No more files",
    "Invalid argument",
    "Arg list too big",
    "Exec format error",
    "Cross-device link",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Math argument",
    "Result too large",
    "File already exists",
    "Possible deadlock",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

const char* error_text(int16_t number) {
    // Tested before indexing, as -1 or 48 would read outside the table.
    if (number < 0 || number >= ERROR_TEXT_COUNT)
        return "";
    return ERROR_TEXTS[number];
}
