/*
 * Decides from the environment's locale names, by substring search, whether text is UTF-8.
 */
#include "terminal/locale_check.h"

#include <cctype>
#include <cstdlib>
#include <string>

bool locale_names_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
    for (const char* name : {lc_all, lc_ctype, lang}) {
        if (name == nullptr || *name == '\0')
            continue;
        std::string lower;
        // Spellings fold together: "en_US.UTF-8" becomes "enus.utf8".
        for (const char* p = name; *p != '\0'; ++p)
            if (*p != '-' && *p != '_')
                lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        // Returns even without a match, so LC_ALL=C gives false although LANG names UTF-8.
        return lower.find("utf8") != std::string::npos;
    }
    return false;
}

bool locale_is_utf8() {
    return locale_names_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}
