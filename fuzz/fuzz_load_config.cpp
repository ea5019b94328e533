// load_config on arbitrary bytes written as KOB.CFG: it must never store a byte beyond the
// record, and it may accept only a file of exactly the length its binding count gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "config_file/config_io.h"
#include "program/errors.h"

namespace {

constexpr uint8_t FILL = 0xA5;

// The record with room behind it that no load may touch.
struct Guarded {
    ConfigRecord record;
    uint8_t guard[256];
};

// The file lives in a folder of its own that PATH names: libFuzzer keeps the current directory,
// which must hold no KOB.CFG of its own.
char folder[] = "/tmp/kobcfg-fuzz-XXXXXX";
char file_path[sizeof folder + 8];

void remove_folder() {
    unlink(file_path);
    rmdir(folder);
}

bool make_folder() {
    if (access("KOB.CFG", F_OK) == 0 || mkdtemp(folder) == nullptr)
        std::abort();
    std::snprintf(file_path, sizeof file_path, "%s/KOB.CFG", folder);
    setenv("PATH", folder, 1);
    std::atexit(remove_folder);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = make_folder();
    (void)ready;
    FILE* file = std::fopen(file_path, "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();

    static Guarded guarded;
    std::memset(&guarded, FILL, sizeof guarded);
    ConfigRecord* loaded = load_config(&guarded.record);
    for (uint8_t byte : guarded.guard)
        if (byte != FILL)
            std::abort();
    if (error_number == 0) {
        const int16_t count = guarded.record.binding_count;
        const size_t body = CONFIG_FIXED_SIZE + static_cast<size_t>(count) * KEY_BINDING_SIZE;
        if (loaded != &guarded.record || count < 0 || count > MAX_BINDINGS || size != body + 3 ||
            std::memcmp(&guarded.record, data, body) != 0 || std::memcmp(data + body, "KOB", 3))
            std::abort();
    } else if (loaded != nullptr) {
        std::abort();
    }

    ConfigRecord* fresh = load_config(nullptr);
    if ((fresh != nullptr) != (error_number == 0))
        std::abort();
    std::free(fresh);
    return 0;
}
