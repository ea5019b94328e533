// The text form's round trip on the bytes of a configuration file, for the fuzz target and the
// unit tests alike: a file that loads, dumped and restored over the defaults, saves as the file
// itself when its key map is in save order, and always as a save of the loaded file would.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config_file/config_io.h"
#include "config_text/config_text.h"
#include "program/config_record.h"
#include "program/errors.h"

namespace round_trip {

inline bool write_bytes(const char* path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

inline std::vector<uint8_t> read_bytes(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return bytes;
    for (int c; (c = std::fgetc(file)) != EOF;)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

// Saves record as the program does and gives the bytes written.
inline std::vector<uint8_t> saved(const ConfigRecord& record, const char* path) {
    current_config = record;
    if (save_config() != 0)
        return {};
    return read_bytes(path);
}

// Strictly ascending keys: the order a save leaves, with no key twice to put in some order.
inline bool in_save_order(const ConfigRecord& record) {
    for (int i = 1; i < record.binding_count; ++i)
        if (static_cast<uint32_t>(record.bindings[i - 1].key) >=
            static_cast<uint32_t>(record.bindings[i].key))
            return false;
    return true;
}

inline std::string first_message(const TextMessages& messages) {
    if (messages.errors.empty())
        return "no error given";
    return std::to_string(messages.errors[0].line) + ": " + messages.errors[0].text;
}

} // namespace round_trip

// data as the file at path, which is where load_config and save_config find KOB.CFG. Returns
// the empty text when the property holds (or the file does not load), else what broke; loads
// tells which.
inline std::string text_round_trip(const uint8_t* data, size_t size, const char* path,
                                   bool* loads = nullptr) {
    using namespace round_trip;
    if (!write_bytes(path, data, size))
        return "cannot write the file";
    static ConfigRecord loaded;
    load_config(&loaded);
    if (loads != nullptr)
        *loads = error_number == 0;
    if (error_number != 0)
        return "";
    const std::string text = dump_config(loaded);

    static ConfigRecord restored;
    restored = DEFAULT_CONFIG;
    TextMessages messages;
    if (!restore_config(text, restored, messages))
        return "the dump does not restore: " + first_message(messages);
    if (dump_config(restored) != text)
        return "the restored record dumps otherwise";

    const std::vector<uint8_t> from_text = saved(restored, path);
    const std::vector<uint8_t> from_file = saved(loaded, path);
    if (from_text.empty() || from_text != from_file)
        return "the restored file differs from a save of the loaded one";
    if (in_save_order(loaded) && from_text != std::vector<uint8_t>(data, data + size))
        return "the restored file differs from the file";
    return "";
}
