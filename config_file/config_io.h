// Reading and writing KOB.CFG: the fixed part of the record, its key bindings, and the
// signature "KOB".
#pragma once

#include <cstdint>

#include "program/config_record.h"

// Loads KOB.CFG into destination (or, given none, into a new allocation the caller releases
// with std::free).
// Returns the filled record, or none; error_number is 0 exactly when the whole file was valid.
ConfigRecord* load_config(ConfigRecord* destination);

// Sorts the bindings of current_config and writes it where KOB.CFG was found (or creates it in
// the current directory). Returns error_number: 0 on success.
int16_t save_config();

// Orders two KeyBinding entries by key, compared as unsigned 32-bit numbers: -1, 0 or 1.
int compare_bindings(const void* a, const void* b);
