// The configuration that a command which only reads it works on: a KOB.CFG on disk, one on
// standard input, or the built-in defaults.
#pragma once

#include <string>

#include "program/config_record.h"

// The FILE that stands for standard input.
inline constexpr char STANDARD_INPUT_FILE[] = "-";

// The built-in defaults, as the load of a file that holds them gives them.
void load_defaults(ConfigRecord& record);

// The bytes of a KOB.CFG read whole from standard input, with the checks of the load. Returns
// false with the reason when the input cannot be read or is no valid KOB.CFG.
bool load_from_input(ConfigRecord& record, std::string& reason);

// The record for file: none for the KOB.CFG the program would load, STANDARD_INPUT_FILE for one on
// standard input; with defaults, the defaults (file is then none). On failure writes
// "kobcfg: NAME does not load: REASON" on standard error and returns false.
bool read_config_from(const char* file, bool defaults, ConfigRecord& record);

// Why the name the last load used, when it is there, is no file to load or save: the file search
// passes over a folder, a device or a pipe as over no file at all, and says only "No more files".
// None where it is a regular file or not there.
const char* not_a_file_reason();

// Why the file the last load used does not load, given the host's errno behind it (0: none):
// the host's reason where it gave one, else what the error number means for this file.
std::string load_failure(int host_error);

// Loads the configuration into record; the host's errno behind a failure goes to host_error.
void load_with_host_error(ConfigRecord& record, int& host_error);

// The file the last load used, absolute and printable, as the messages name it.
std::string used_file_name();
