#include "platform/dos_env.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The host's PATH in DOS form: colons and semicolons separate entries, except the colon of a drive
// letter at the start of an entry (C: or C:\BIN, as a DOS user writes them), and slashes become
// backslashes. A blank or a comma is part of a folder's name.
void path_to_dos(std::string& value) {
    size_t entry_start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        char& c = value[i];
        if (c == ':' && !(i == entry_start + 1 && is_letter(value[entry_start])))
            c = ';';
        else if (c == '/')
            c = '\\';
        if (c == ';')
            entry_start = i + 1;
    }
}

} // namespace

const char* dos_getenv(const char* name) {
    static std::string value;
    const char* host = std::getenv(name);
    if (host == nullptr)
        return nullptr;
    value = host;
    if (std::strcmp(name, "PATH") == 0)
        path_to_dos(value);
    return value.c_str();
}
