#include "config_file/config_io.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "config_file/file_stream.h"
#include "config_file/locator.h"
#include "platform/dos_files.h"
#include "program/errors.h"

// The record's bytes are the file image only on a little-endian host.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr char CONFIG_NAME[] = "KOB.CFG";
constexpr char CONFIG_SIGNATURE[] = "KOB";
constexpr int SIGNATURE_SIZE = 3;

// Where KOB.CFG is, or the bare name: the current directory.
void locate_config(PathBuffer& path) {
    if (!find_file_on_path(path, CONFIG_NAME, ""))
        std::strcpy(path, CONFIG_NAME);
    error_number = 0;
}

// Reads count bytes into bytes, stopping at the first failure; false then.
bool read_bytes(FileStream* stream, uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(stream_get(stream));
        if (error_number != 0)
            return false;
    }
    return true;
}

} // namespace

ConfigRecord* load_config(ConfigRecord* destination) {
    PathBuffer path;
    locate_config(path);
    auto* fixed = new (std::nothrow) uint8_t[CONFIG_FIXED_SIZE];
    if (fixed == nullptr) {
        error_number = ERR_NO_MEMORY;
        return nullptr;
    }
    FileStream* stream = stream_open(path, STREAM_READ);
    if (stream == nullptr) {
        delete[] fixed;
        return nullptr;
    }
    if (!read_bytes(stream, fixed, CONFIG_FIXED_SIZE)) {
        stream_close(stream);
        delete[] fixed;
        return nullptr;
    }

    int16_t count;
    std::memcpy(&count, fixed + offsetof(ConfigRecord, binding_count), sizeof count);
    // More bindings than a record holds, or fewer than none: refused before anything is stored.
    if (count < 0 || count > MAX_BINDINGS) {
        stream_close(stream);
        delete[] fixed;
        error_number = ERR_BAD_FORMAT;
        return nullptr;
    }
    ConfigRecord* record = destination;
    if (record == nullptr) {
        record = static_cast<ConfigRecord*>(std::calloc(1, sizeof(ConfigRecord)));
        if (record == nullptr) {
            stream_close(stream);
            delete[] fixed;
            error_number = ERR_NO_MEMORY;
            return nullptr;
        }
    }
    auto* image = reinterpret_cast<uint8_t*>(record);
    std::memcpy(image, fixed, CONFIG_FIXED_SIZE);
    delete[] fixed;

    if (!read_bytes(stream, image + CONFIG_FIXED_SIZE, count * KEY_BINDING_SIZE)) {
        stream_close(stream);
        if (destination == nullptr)
            std::free(record);
        return nullptr;
    }

    // All three letters are read whatever the first ones were; then the file must end.
    bool signed_ok = true;
    for (int i = 0; i < SIGNATURE_SIZE; ++i)
        if (stream_get(stream) != CONFIG_SIGNATURE[i])
            signed_ok = false;
    stream_get(stream);
    error_number = signed_ok && error_number == ERR_END_OF_FILE ? 0 : ERR_BAD_FORMAT;

    if (stream_close(stream) != 0) {
        if (destination == nullptr)
            std::free(record);
        return nullptr;
    }
    return record;
}

int16_t save_config() {
    PathBuffer path;
    locate_config(path);
    ConfigRecord& record = current_config;
    if (record.binding_count < 0 || record.binding_count > MAX_BINDINGS) {
        error_number = ERR_BAD_FORMAT;
        return error_number;
    }
    if (record.binding_count > 1)
        std::qsort(record.bindings, record.binding_count, KEY_BINDING_SIZE, compare_bindings);

    // The new image goes to a fresh file that takes the old one's place only once it is whole.
    // Where the folder takes no new file the old one is rewritten in place.
    FileStream* stream = stream_open(path, STREAM_REPLACE);
    if (stream == nullptr && error_number == DOS_ACCESS_DENIED)
        stream = stream_open(path, STREAM_WRITE);
    if (stream == nullptr)
        return error_number;
    const bool in_place = stream->mode == STREAM_WRITE;

    const auto* image = reinterpret_cast<const uint8_t*>(&record);
    const int size = CONFIG_FIXED_SIZE + record.binding_count * KEY_BINDING_SIZE;
    for (int i = 0; i < size; ++i) {
        stream_put(stream, image[i]);
        if (error_number != 0) {
            stream_close(stream);
            if (in_place)
                dos_delete(path);
            return error_number;
        }
    }
    for (int i = 0; i < SIGNATURE_SIZE; ++i)
        stream_put(stream, static_cast<uint8_t>(CONFIG_SIGNATURE[i]));
    return stream_close(stream);
}

int compare_bindings(const void* a, const void* b) {
    KeyCode left;
    KeyCode right;
    std::memcpy(&left, static_cast<const uint8_t*>(a) + offsetof(KeyBinding, key), sizeof left);
    std::memcpy(&right, static_cast<const uint8_t*>(b) + offsetof(KeyBinding, key), sizeof right);
    const auto l = static_cast<uint32_t>(left);
    const auto r = static_cast<uint32_t>(right);
    return l < r ? -1 : l > r ? 1 : 0;
}
