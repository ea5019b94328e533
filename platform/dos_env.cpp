#include "platform/dos_env.h"

#include <cstdlib>
#include <cstring>
#include <string>

const char* dos_getenv(const char* name) {
    static std::string value;
    const char* host = std::getenv(name);
    if (host == nullptr)
        return nullptr;
    value = host;
    if (std::strcmp(name, "PATH") == 0) {
        for (char& c : value) {
            if (c == ':')
                c = ';';
            else if (c == '/')
                c = '\\';
        }
    }
    return value.c_str();
}
