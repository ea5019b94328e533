/*
 * Turns records into file bytes, puts them on disk, reads back what is there, and clears state
 * that one test could hand to the next. A record becomes bytes in config_image and reaches the
 * disk through write_file; read_file and folder_names show the result. FileTest works in its own
 * temporary folder, which is already current when its constructor body runs and still current in
 * its destructor body.
 */
#include "support/config_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/mount.h>
#include <unistd.h>

#include "config_file/config_io.h"
#include "platform/dos_files.h"
#include "program/errors.h"

ConfigRecord record_with_bindings(int count) {
    ConfigRecord record = DEFAULT_CONFIG;
    // The made-up keys differ from one another: i = 60 gives key 0x1003C and command 1 + 60 % 55 =
    // 6, so commands stay within 1 to 55. A count below the default skips this loop and only
    // lowers binding_count.
    for (int i = DEFAULT_CONFIG.binding_count; i < count; ++i)
        record.bindings[i] = KeyBinding{0x10000 + i, static_cast<CommandNumber>(1 + i % 55)};
    record.binding_count = static_cast<int16_t>(count);
    return record;
}

Bytes config_image(const ConfigRecord& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    Bytes image(bytes, bytes + CONFIG_FIXED_SIZE + record.binding_count * KEY_BINDING_SIZE);
    image.insert(image.end(), {'K', 'O', 'B'});
    return image;
}

Bytes text_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A missing file gives an empty result, just as an empty one does.
Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool mount_tiny_disk(const std::filesystem::path& folder, const char* options) {
    return geteuid() == 0 && mount("kobcfg-test", folder.c_str(), "tmpfs", 0, options) == 0;
}

void fill_disk(const std::filesystem::path& folder) {
    FILE* filler = std::fopen((folder / "FILLER").c_str(), "wb");
    Bytes block(512, 'x');
    // Flushing after each block makes a full disk end the loop here, instead of staying hidden in
    // the stream's buffer.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
}

std::string dos_form(const std::filesystem::path& path) {
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

FileTest::FileTest() {
    // A load in the fresh folder finds nothing: no file from an earlier test counts as loaded.
    ConfigRecord scratch;
    load_config(&scratch);
    dos_clear_faults();
    dos_reset_calls();
    error_number = 0;
}

FileTest::~FileTest() {
    dos_clear_faults();
    use_config_file(nullptr);
}
