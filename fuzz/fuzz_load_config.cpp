// load_config on arbitrary bytes written as KOB.CFG: it must never store a byte beyond the
// record, and it may accept only a file of exactly the length its binding count gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config_file/config_io.h"
#include "fuzz/config_folder.h"
#include "program/errors.h"

namespace {

constexpr uint8_t FILL = 0xA5;

// The record with room behind it that no load may touch.
struct Guarded {
    ConfigRecord record;
    uint8_t guard[256];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* file_path = fuzz_config_path();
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
