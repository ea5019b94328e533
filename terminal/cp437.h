// The PC's character set as the terminal draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The glyph of every byte. Bytes 0 to 31 and 127 are pictures too, never control codes.
extern const char32_t CP437_CODEPOINTS[256];
// One printable ASCII character per byte, for terminals without UTF-8.
extern const char CP437_ASCII[257];

// The byte 128 to 255 whose glyph is this code point, or -1: what typing that character gives.
int cp437_from_codepoint(char32_t codepoint);

void append_utf8(std::string& out, char32_t codepoint);
// The same at out, which has room for four bytes; returns how many it wrote.
size_t write_utf8(char* out, char32_t codepoint);

// Code page 437 draws 0 and 255 as blanks too.
inline bool cp437_blank(uint8_t glyph) {
    return glyph == ' ' || glyph == 0 || glyph == 255;
}
