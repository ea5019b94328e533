// Real files for the file tests: record images, files written and read back, folder listings,
// and a fixture with a fresh current directory, PATH unset and no fault left over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "program/config_record.h"
#include "support/program_run.h"

using Bytes = std::vector<uint8_t>;

// The defaults with count bindings (the default ones first, then made-up keys).
ConfigRecord record_with_bindings(int count);
// The file image of a record: its fixed part, its used bindings and the signature.
Bytes config_image(const ConfigRecord& record);

// The bytes of a text.
Bytes text_bytes(const std::string& text);

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);
// The names in a folder, sorted.
std::vector<std::string> folder_names(const std::filesystem::path& folder);

// A tiny file system (16 KiB of tmpfs, or tmpfs with the options given) mounted on folder, which
// must exist: false where that cannot be done (not root). The caller unmounts it.
bool mount_tiny_disk(const std::filesystem::path& folder, const char* options = "size=16k");
// Fills what is left of the file system that holds folder, with a file FILLER in it.
void fill_disk(const std::filesystem::path& folder);

// The DOS form of a host path: backslashes for slashes.
std::string dos_form(const std::filesystem::path& path);

class FileTest : public ::testing::Test {
  protected:
    FileTest();
    ~FileTest() override;
    TempDir dir;
    ScopedEnv path_unset{"PATH", nullptr};
};
