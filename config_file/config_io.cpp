// Placeholder until the file format lands: no file is ever found or written.
#include "config_file/config_io.h"

#include "program/errors.h"

ConfigRecord* load_config(ConfigRecord*) {
    error_number = 2; // "No such file or directory"
    return nullptr;
}

int16_t save_config() {
    error_number = 0;
    return error_number;
}

int compare_bindings(const void*, const void*) {
    return 0;
}
