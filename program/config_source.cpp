/*
 * Fills a ConfigRecord from the built-in defaults, standard input or a file, and words the reason
 * when that fails. read_config_from picks the source; for a file, load_with_host_error leaves the
 * outcome in the process-wide error_number and the caller's host_error. load_failure reads
 * error_number and the path last used, so call it before another load changes them.
 */
#include "program/config_source.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "config_file/config_io.h"
#include "platform/dos_files.h"
#include "program/errors.h"
#include "program/file_report.h"
#include "program/standard_input.h"

namespace {

// All that a KOB.CFG can hold: what comes after it makes it no KOB.CFG.
constexpr size_t IMAGE_LIMIT = CONFIG_RECORD_SIZE + 3;

// What an error number of the reader means, said of a file.
std::string image_failure(int16_t number) {
    std::string reason = error_text(number);
    if (number == ERR_END_OF_FILE)
        reason += " (the file ends too soon)";
    if (number == ERR_BAD_FORMAT)
        reason += " (not a KOB.CFG: its length or signature is wrong)";
    return reason;
}

} // namespace

void load_defaults(ConfigRecord& record) {
    std::memcpy(&record, &DEFAULT_CONFIG, CONFIG_RECORD_SIZE);
}

bool load_from_input(ConfigRecord& record, std::string& reason) {
    std::string bytes;
    // An input that is too long gives no reason here; it arrives with more than IMAGE_LIMIT bytes,
    // and its length is left to config_from_image.
    reason = read_standard_input(IMAGE_LIMIT, bytes);
    if (!reason.empty())
        return false;
    // A record of its own: a failed read leaves the caller's as it was.
    static ConfigRecord read;
    // The record is static, so without this it would still hold the bytes of an earlier call.
    std::memset(&read, 0, sizeof read);
    const int16_t number =
        config_from_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), read);
    if (number != 0) {
        reason = image_failure(number);
        return false;
    }
    std::memcpy(&record, &read, sizeof read);
    return true;
}

const char* not_a_file_reason() {
    struct stat st;
    // stat follows links, so a link to a folder is told as a folder.
    return stat(config_used_host_path().c_str(), &st) == 0 ? not_a_file_text(st) : nullptr;
}

std::string load_failure(int host_error) {
    // Only a search that ended without an errno needs this look at the path; other failures bring
    // their own reason.
    const char* not_a_file =
        host_error == 0 && error_number == DOS_NO_MORE_FILES ? not_a_file_reason() : nullptr;
    if (not_a_file != nullptr)
        return not_a_file;
    if (host_error != 0)
        return std::strerror(host_error);
    return image_failure(error_number);
}

void load_with_host_error(ConfigRecord& record, int& host_error) {
    // Cleared first, so that an errno from earlier work is not taken for this load's.
    dos_clear_host_error();
    load_config(&record);
    host_error = error_number != 0 ? dos_last_host_error() : 0;
}

std::string used_file_name() {
    return printable(absolute_name(config_used_host_path()));
}

bool read_config_from(const char* file, bool defaults, ConfigRecord& record) {
    if (defaults) {
        load_defaults(record);
        return true;
    }
    if (file != nullptr && std::strcmp(file, STANDARD_INPUT_FILE) == 0) {
        std::string reason;
        if (load_from_input(record, reason))
            return true;
        std::fprintf(stderr, "kobcfg: %s does not load: %s\n", INPUT_NAME, reason.c_str());
        return false;
    }
    use_config_file(file);
    int host_error;
    load_with_host_error(record, host_error);
    if (error_number == 0)
        return true;
    std::fprintf(stderr, "kobcfg: %s does not load: %s\n", used_file_name().c_str(),
                 load_failure(host_error).c_str());
    return false;
}
