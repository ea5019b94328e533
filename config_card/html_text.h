// Text from the configuration and the file system made safe to stand in an HTML page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text with &, <, >, " and ' as character references.
std::string html_escape(std::string_view text);

// A name as the system gave it, UTF-8 where it is well formed: every byte of what is no
// character to show (malformed UTF-8, controls, direction overrides, what HTML forbids) and
// every backslash as \xHH and \\, then escaped for HTML.
std::string html_name(std::string_view text);

// The bytes of an extension list up to its NUL (all of them without one), as the menus show
// them: printable ASCII as it is, every other byte and the backslash as \xHH and \\, escaped for
// HTML.
std::string html_list(const uint8_t* bytes, size_t size);
