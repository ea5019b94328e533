// Whether the user's locale encodes characters as UTF-8, from the variables that decide it.
#pragma once

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides; each may be null.
bool locale_names_utf8(const char* lc_all, const char* lc_ctype, const char* lang);
// The same for this process's environment.
bool locale_is_utf8();
