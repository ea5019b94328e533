// The text form on any bytes, taken both as a configuration file and as a text: a file that
// loads survives dump and restore byte for byte, and any text either restores to a record that
// reads back the same from its own dump or is refused with the record left as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/config_folder.h"
#include "fuzz/text_round_trip.h"

namespace {

void check_text(const uint8_t* data, size_t size) {
    static ConfigRecord before;
    static ConfigRecord record;
    before = DEFAULT_CONFIG;
    record = DEFAULT_CONFIG;
    TextMessages messages;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!restore_config(text, record, messages)) {
        if (std::memcmp(&record, &before, sizeof record) != 0)
            std::abort();
        return;
    }
    static ConfigRecord again;
    again = DEFAULT_CONFIG;
    messages = {};
    if (!restore_config(dump_config(record), again, messages) ||
        std::memcmp(&again, &record, CONFIG_FIXED_SIZE + record.binding_count * KEY_BINDING_SIZE) !=
            0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* file_path = fuzz_config_path();
    if (!text_round_trip(data, size, file_path).empty())
        std::abort();
    check_text(data, size);
    return 0;
}
