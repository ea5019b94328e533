// Escapes for the card's page.
#include "config_card/html_text.h"

#include <cstdio>

namespace {

void put_escaped(std::string& out, char c) {
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    case '"':
        out += "&quot;";
        break;
    case '\'':
        out += "&#39;";
        break;
    default:
        out += c;
    }
}

void put_byte_escape(std::string& out, uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    out += text;
}

// The length of the well-formed UTF-8 sequence at text[i] and its code point; 0 when there is
// none (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
size_t utf8_sequence(std::string_view text, size_t i, uint32_t& code) {
    const auto lead = static_cast<uint8_t>(text[i]);
    size_t length;
    uint32_t lowest;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, lowest = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, lowest = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, lowest = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Characters shown as they are: no controls (HTML forbids most of them, and a page should not
// hold the others), no noncharacters, and none of the marks that turn the direction of the text
// around it.
bool shown_as_is(uint32_t code) {
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
        return false;
    if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
        return false;
    if (code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
        (code >= 0x2066 && code <= 0x2069))
        return false;
    return true;
}

} // namespace

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        put_escaped(out, c);
    return out;
}

std::string html_name(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const size_t length = utf8_sequence(text, i, code);
        if (length == 0 || !shown_as_is(code)) {
            for (size_t k = 0; k < (length == 0 ? 1 : length); ++k)
                put_byte_escape(out, static_cast<uint8_t>(text[i + k]));
            i += length == 0 ? 1 : length;
            continue;
        }
        if (code == '\\')
            out += "\\\\";
        else
            for (size_t k = 0; k < length; ++k)
                put_escaped(out, text[i + k]);
        i += length;
    }
    return out;
}

std::string html_list(const uint8_t* bytes, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && bytes[i] != 0; ++i) {
        const uint8_t b = bytes[i];
        if (b == '\\')
            out += "\\\\";
        else if (b >= 32 && b <= 126)
            put_escaped(out, static_cast<char>(b));
        else
            put_byte_escape(out, b);
    }
    return out;
}
