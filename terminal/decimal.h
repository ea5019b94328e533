#pragma once

#include <cstddef>

// Writes value in decimal at out, without a NUL; returns the number of digits (at most 10).
// For control sequences built in place, where a formatted string would allocate.
inline size_t write_decimal(char* out, unsigned value) {
    char digits[10];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    return count;
}
