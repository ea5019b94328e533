#include "config_file/locator.h"

#include <cstring>

#include "platform/dos_env.h"
#include "platform/dos_files.h"

namespace {

bool is_separator(char c) {
    return c == ' ' || c == ',' || c == ';';
}

// Steps over separators to the next item of a list and gives its length; false at the end of
// the list. Extensions are separated by blanks, commas or semicolons; PATH entries by semicolons
// alone, as a folder's name on the host may hold a blank or a comma.
bool next_item(const char*& item, size_t& length, bool (*separator)(char) = is_separator) {
    while (separator(*item))
        ++item;
    length = 0;
    while (item[length] != '\0' && !separator(item[length]))
        ++length;
    return length > 0;
}

bool is_path_separator(char c) {
    return c == ';';
}

// The position of the dot that begins the extension of the last component, or -1.
int extension_dot(const char* path) {
    // Scanning back from the end stops at the first backslash, so a dot in a folder name does not
    // count: "A.B\C" gives -1.
    for (int i = static_cast<int>(std::strlen(path)) - 1; i >= 0; --i) {
        if (path[i] == '.')
            return i;
        if (path[i] == '\\')
            break;
    }
    return -1;
}

} // namespace

int16_t file_exists(const char* path, DosFindBlock* found) {
    DosFindBlock entry;
    if (dos_find_first(path, FIND_ATTRIBUTES, found != nullptr ? found : &entry) == 0)
        return -1;
    // A candidate that is not there is no failure: no host reason is left behind for a later one.
    dos_clear_host_error();
    return 0;
}

const char* find_extension(const char* path) {
    int dot = extension_dot(path);
    // Without an extension this points at the terminator, so callers test for an empty string, not
    // null.
    return dot < 0 ? path + std::strlen(path) : path + dot + 1;
}

void cut_extension(char* path) {
    int dot = extension_dot(path);
    if (dot >= 0)
        path[dot] = '\0';
}

void append_backslash(PathBuffer& directory) {
    size_t length = std::strlen(directory);
    if (length > 0 && directory[length - 1] != '\\' && length + 1 < PATH_BUFFER_SIZE) {
        directory[length] = '\\';
        directory[length + 1] = '\0';
    }
}

int16_t find_with_extensions(PathBuffer& candidate, const char* extensions, DosFindBlock* found) {
    // A name with its own extension is tried only as it stands; one without is tried only with the
    // listed extensions, never bare.
    if (*find_extension(candidate) != '\0')
        return file_exists(candidate, found);
    const size_t length = std::strlen(candidate);
    const char* item = extensions;
    size_t item_length;
    for (; next_item(item, item_length); item += item_length) {
        if (length + 1 + item_length < PATH_BUFFER_SIZE) {
            candidate[length] = '.';
            std::memcpy(candidate + length + 1, item, item_length);
            candidate[length + 1 + item_length] = '\0';
            if (file_exists(candidate, found))
                return -1;
            // Back to the bare name, so the next extension goes in at the same length.
            cut_extension(candidate);
        }
    }
    return 0;
}

int16_t find_file_on_path(PathBuffer& result, const char* name, const char* extensions,
                          DosFindBlock* found) {
    const size_t name_length = std::strlen(name);
    if (name_length >= PATH_BUFFER_SIZE)
        return 0;
    std::memcpy(result, name, name_length + 1);
    if (find_with_extensions(result, extensions, found))
        return -1;
    if (std::strchr(name, '\\') != nullptr)
        return 0;
    const char* entry = dos_getenv("PATH");
    if (entry == nullptr)
        return 0;
    size_t length;
    for (; next_item(entry, length, is_path_separator); entry += length) {
        const bool needs_backslash = entry[length - 1] != '\\';
        if (length + needs_backslash + name_length < PATH_BUFFER_SIZE) {
            std::memcpy(result, entry, length);
            result[length] = '\0';
            append_backslash(result);
            std::strcat(result, name);
            if (find_with_extensions(result, extensions, found))
                return -1;
        }
    }
    return 0;
}
