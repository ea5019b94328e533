// What the dump writes and the restore reads: the fields in record order, the colour names and
// the record's words at their offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "program/config_record.h"

enum class FieldKind : uint8_t {
    flags,   // the whole bit set, written only where it holds bits beyond the switches
    bit,     // one bit of flags, yes or no; read after flags, so that it wins
    size,    // forced width or height, "off" at 0 or below
    list,    // an ExtensionList, in double quotes
    number,  // decimal, the menus store 1 and above
    boolean, // yes or no
    colour,  // a text attribute, hexadecimal, named in a comment
};

struct TextField {
    const char* name;
    uint16_t offset;
    FieldKind kind;
    uint16_t bit = 0; // for FieldKind::bit
};

// clang-format off
inline constexpr TextField TEXT_FIELDS[] = {
    {"wide_screen", offsetof(ConfigRecord, flags), FieldKind::bit, WIDE_SCREEN},
    {"tall_screen", offsetof(ConfigRecord, flags), FieldKind::bit, TALL_SCREEN},
    {"flags", offsetof(ConfigRecord, flags), FieldKind::flags},
    {"force_width", offsetof(ConfigRecord, force_width), FieldKind::size},
    {"force_height", offsetof(ConfigRecord, force_height), FieldKind::size},
    {"binary_exts", offsetof(ConfigRecord, binary_exts), FieldKind::list},
    {"fold_exts", offsetof(ConfigRecord, fold_exts), FieldKind::list},
    {"indent_exts", offsetof(ConfigRecord, indent_exts), FieldKind::list},
    {"wrap_exts", offsetof(ConfigRecord, wrap_exts), FieldKind::list},
    {"wrap_column", offsetof(ConfigRecord, wrap_column), FieldKind::number},
    {"case_sensitive", offsetof(ConfigRecord, case_sensitive), FieldKind::boolean},
    {"tab_size", offsetof(ConfigRecord, tab_size), FieldKind::number},
    {"strip_spaces", offsetof(ConfigRecord, strip_spaces), FieldKind::boolean},
    {"ascii_only_print", offsetof(ConfigRecord, ascii_only_print), FieldKind::boolean},
    {"color_normal", offsetof(ConfigRecord, color_normal), FieldKind::colour},
    {"color_message", offsetof(ConfigRecord, color_message), FieldKind::colour},
    {"color_selected", offsetof(ConfigRecord, color_selected), FieldKind::colour},
    {"color_folded", offsetof(ConfigRecord, color_folded), FieldKind::colour},
};

// The PC palette; backgrounds take the first eight.
inline constexpr const char* COLOUR_NAMES[16] = {
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta",
    "yellow", "white",
};
// clang-format on

// The line that stands for an empty key map, which no key line could show.
inline constexpr char NO_KEYS_FIELD[] = "keys";
inline constexpr char NO_KEYS_VALUE[] = "none";

inline uint16_t word_at(const ConfigRecord& record, uint16_t offset) {
    uint16_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof word);
    return word;
}

inline void set_word(ConfigRecord& record, uint16_t offset, uint16_t word) {
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &word, sizeof word);
}

inline const uint8_t* bytes_at(const ConfigRecord& record, uint16_t offset) {
    return reinterpret_cast<const uint8_t*>(&record) + offset;
}

// Whether a key code is a BIOS word sign-extended, as the keyboard gives them.
inline bool is_key_word(KeyCode key) {
    return key >= INT16_MIN && key <= INT16_MAX;
}
