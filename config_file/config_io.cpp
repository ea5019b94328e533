#include "config_file/config_io.h"

#include <bit>
#include <cerrno>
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

// The host path named on the command line, or none.
const char* named_file = nullptr;

// The last load found a file it could not take (damaged, or written by another version): the
// save keeps that file's bytes beside it before it writes over it.
bool refused_file_found = false;
// Which file that was, as the load saw it: only that very file is backed up.
DosFileIdentity refused_identity{};
// Whether a save over such a file fails where its bytes cannot be kept.
bool backup_required = true;
// What the last save did with such a file's bytes: the backup's name may take none.
BackupOutcome last_backup = BackupOutcome::none;

// One search for KOB.CFG: where it was found (or that it was not), and the file's entry then.
struct Search {
    bool done;
    bool found;
    PathBuffer path;
    DosFindBlock entry;
};

// Where the load found the file: the save writes there again without a search, unless the file
// has changed since.
Search loaded_from{};
// The search that config_host_path made, for the load that follows it (the title is shown
// before the file is loaded): used once, by the next load or save, then searched afresh.
Search previewed{};
// The DOS path that the last search, load or save settled on.
PathBuffer last_located{};

Search search_config() {
    Search search{true, false, {}, {}};
    search.found = find_file_on_path(search.path, CONFIG_NAME, "", &search.entry) != 0;
    if (!search.found)
        std::strcpy(search.path, CONFIG_NAME);
    error_number = 0;
    return search;
}

// Whether the file a search found is still there as it was.
bool unchanged(const Search& search) {
    DosFindBlock entry{};
    return search.found && file_exists(search.path, &entry) &&
           entry.identity == search.entry.identity;
}

// A search, or the one config_host_path just made where nothing has changed since.
Search fresh_search() {
    Search preview = previewed;
    previewed.done = false;
    if (preview.done && (!preview.found || unchanged(preview))) {
        error_number = 0;
        return preview;
    }
    return search_config();
}

// The path a search settled on, put in buffer and kept as the last located.
const char* settle_on(PathBuffer& buffer, const Search& search) {
    std::memcpy(buffer, search.path, sizeof buffer);
    std::memcpy(last_located, buffer, sizeof buffer);
    return buffer;
}

// Where the configuration is: the file named, else where KOB.CFG was found, else the bare name
// (the current directory). The located path is put in buffer.
const char* locate_config(PathBuffer& buffer) {
    if (named_file != nullptr)
        return named_file;
    previewed = search_config();
    return settle_on(buffer, previewed);
}

// For the load: as locate_config, remembering where the file was found for the save.
const char* locate_for_load(PathBuffer& buffer, DosFindBlock& entry) {
    loaded_from.found = false;
    if (named_file != nullptr)
        return named_file;
    loaded_from = fresh_search();
    entry = loaded_from.entry;
    return settle_on(buffer, loaded_from);
}

// For the save: where the load found the file, with the entry it found there (expected), which
// the replacement checks on the file it opens; else a search.
const char* locate_for_save(PathBuffer& buffer, const DosFindBlock*& expected) {
    expected = nullptr;
    if (named_file != nullptr)
        return named_file;
    const Search search = loaded_from.found ? loaded_from : fresh_search();
    if (loaded_from.found)
        expected = &loaded_from.entry;
    error_number = 0;
    return settle_on(buffer, search);
}

// For the save, once the file the load found has changed: a search.
const char* locate_again(PathBuffer& buffer) {
    loaded_from.found = false;
    const DosFindBlock* none = nullptr;
    return locate_for_save(buffer, none);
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
    PathBuffer buffer;
    DosFindBlock entry{};
    const char* path = locate_for_load(buffer, entry);
    auto* fixed = new (std::nothrow) uint8_t[CONFIG_FIXED_SIZE];
    if (fixed == nullptr) {
        error_number = ERR_NO_MEMORY;
        return nullptr;
    }
    refused_file_found = false;
    FileStream* stream = stream_open(path, STREAM_READ, loaded_from.found ? &entry : nullptr);
    if (stream == nullptr) {
        delete[] fixed;
        return nullptr;
    }
    refused_file_found = true; // until the whole file has been taken
    if (!dos_handle_identity(stream->handle, &refused_identity))
        refused_identity = DosFileIdentity{};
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
    refused_file_found = false;
    return record;
}

int16_t config_from_image(const uint8_t* bytes, size_t size, ConfigRecord& record) {
    if (size < CONFIG_FIXED_SIZE)
        return ERR_END_OF_FILE;
    int16_t count;
    std::memcpy(&count, bytes + offsetof(ConfigRecord, binding_count), sizeof count);
    if (count < 0 || count > MAX_BINDINGS)
        return ERR_BAD_FORMAT;
    const size_t used = CONFIG_FIXED_SIZE + static_cast<size_t>(count) * KEY_BINDING_SIZE;
    if (size < used)
        return ERR_END_OF_FILE;
    std::memcpy(&record, bytes, used);
    // The signature and then the end, as the load reads them.
    if (size != used + SIGNATURE_SIZE ||
        std::memcmp(bytes + used, CONFIG_SIGNATURE, SIGNATURE_SIZE) != 0)
        return ERR_BAD_FORMAT;
    return 0;
}

int16_t save_config() {
    PathBuffer buffer;
    const DosFindBlock* expected = nullptr;
    const char* path = locate_for_save(buffer, expected);
    ConfigRecord& record = current_config;
    if (record.binding_count < 0 || record.binding_count > MAX_BINDINGS) {
        error_number = ERR_BAD_FORMAT;
        return error_number;
    }
    if (record.binding_count > 1)
        std::qsort(record.bindings, record.binding_count, KEY_BINDING_SIZE, compare_bindings);

    // The new image takes the old file's place only once it is whole on disk; whatever fails,
    // the old file stays as it was. A file that could not be loaded keeps its bytes in a backup.
    last_backup = BackupOutcome::none;
    FileStream* stream = stream_open(path, STREAM_REPLACE, expected);
    if (stream == nullptr && expected != nullptr && dos_last_host_error() == ESTALE)
        stream = stream_open(locate_again(buffer), STREAM_REPLACE); // changed since the load
    if (stream == nullptr)
        return error_number;
    DosFileIdentity there{};
    if (refused_file_found &&
        (!dos_handle_identity(stream->handle, &there) || there != refused_identity)) {
        // Another program has saved over the file since the load: what is there now is not the
        // file that did not load, and its backup may hold that file's bytes.
        last_backup = BackupOutcome::gone;
    } else if (refused_file_found) {
        bool kept = false;
        if (dos_keep_backup(stream->handle, &kept, backup_required) != 0) {
            last_backup = BackupOutcome::not_kept;
            return stream_close(stream); // with the backup's error: the replacement is dropped
        }
        last_backup = kept ? BackupOutcome::kept : BackupOutcome::passed_over;
    }

    const auto* image = reinterpret_cast<const uint8_t*>(&record);
    const int size = CONFIG_FIXED_SIZE + record.binding_count * KEY_BINDING_SIZE;
    for (int i = 0; i < size && error_number == 0; ++i)
        stream_put(stream, image[i]);
    for (int i = 0; i < SIGNATURE_SIZE && error_number == 0; ++i)
        stream_put(stream, static_cast<uint8_t>(CONFIG_SIGNATURE[i]));
    if (stream_close(stream) == 0) {
        refused_file_found = false;
        loaded_from.found = false; // the entry the load found is gone: a later save searches
    }
    return error_number;
}

void use_config_file(const char* host_path) {
    named_file = host_path;
    previewed.done = false;
    dos_use_host_names(host_path != nullptr);
}

std::string config_host_path(bool* found) {
    PathBuffer buffer;
    const int16_t kept = error_number;
    std::string host = dos_host_path(locate_config(buffer));
    if (found != nullptr)
        *found = named_file == nullptr && previewed.found;
    error_number = kept;
    return host;
}

void config_require_backup(bool required) {
    backup_required = required;
}

BackupOutcome config_last_backup() {
    return last_backup;
}

std::string config_used_host_path() {
    if (named_file != nullptr)
        return named_file;
    if (last_located[0] == '\0')
        return config_host_path();
    const int16_t kept = error_number;
    std::string host = dos_host_path(last_located);
    error_number = kept;
    return host;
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
