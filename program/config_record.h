// The configuration record: every setting of the editor, laid out in memory exactly as the body
// of KOB.CFG (16-bit little-endian words, no gaps), and the built-in defaults.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int CONFIG_FIXED_SIZE = 346;
constexpr int KEY_BINDING_SIZE = 6;
constexpr int MAX_BINDINGS = 512;
constexpr int CONFIG_RECORD_SIZE = CONFIG_FIXED_SIZE + MAX_BINDINGS * KEY_BINDING_SIZE; // 3418
constexpr int EXTENSION_LIST_SIZE = 80;
constexpr int COMMAND_COUNT = 55;

// Bits of `flags`.
constexpr int16_t WIDE_SCREEN = 1;
constexpr int16_t TALL_SCREEN = 2;

// A BIOS key word (scan code high, character low) sign-extended to 32 bits.
using KeyCode = int32_t;
// 1 to COMMAND_COUNT name the editor's commands; 0 is unbound.
using CommandNumber = int16_t;

struct [[gnu::packed]] KeyBinding {
    KeyCode key; // low word first, then the high word
    CommandNumber command;
};

using ExtensionList = char[EXTENSION_LIST_SIZE];

struct ConfigRecord {
    int16_t flags;
    int16_t force_width;  // 0 or below: off
    int16_t force_height; // 0 or below: off
    ExtensionList binary_exts;
    ExtensionList fold_exts;
    ExtensionList indent_exts;
    ExtensionList wrap_exts;
    int16_t wrap_column;
    int16_t case_sensitive; // boolean words: 0 no, anything else yes; the menu stores -1
    int16_t tab_size;
    int16_t strip_spaces;
    int16_t ascii_only_print;
    int16_t color_normal; // colour words: a text attribute in the low byte
    int16_t color_message;
    int16_t color_selected;
    int16_t color_folded;
    int16_t binding_count; // used entries of `bindings`, 0 to MAX_BINDINGS
    KeyBinding bindings[MAX_BINDINGS];
};

static_assert(sizeof(KeyBinding) == KEY_BINDING_SIZE);
static_assert(offsetof(KeyBinding, command) == 4);
static_assert(offsetof(ConfigRecord, force_width) == 2);
static_assert(offsetof(ConfigRecord, force_height) == 4);
static_assert(offsetof(ConfigRecord, binary_exts) == 6);
static_assert(offsetof(ConfigRecord, fold_exts) == 86);
static_assert(offsetof(ConfigRecord, indent_exts) == 166);
static_assert(offsetof(ConfigRecord, wrap_exts) == 246);
static_assert(offsetof(ConfigRecord, wrap_column) == 326);
static_assert(offsetof(ConfigRecord, case_sensitive) == 328);
static_assert(offsetof(ConfigRecord, tab_size) == 330);
static_assert(offsetof(ConfigRecord, strip_spaces) == 332);
static_assert(offsetof(ConfigRecord, ascii_only_print) == 334);
static_assert(offsetof(ConfigRecord, color_normal) == 336);
static_assert(offsetof(ConfigRecord, color_message) == 338);
static_assert(offsetof(ConfigRecord, color_selected) == 340);
static_assert(offsetof(ConfigRecord, color_folded) == 342);
static_assert(offsetof(ConfigRecord, binding_count) == 344);
static_assert(offsetof(ConfigRecord, bindings) == CONFIG_FIXED_SIZE);
static_assert(sizeof(ConfigRecord) == CONFIG_RECORD_SIZE);

// The record being edited; all zero until it is loaded or reset to the defaults.
extern ConfigRecord current_config;
// The built-in defaults, 56 bindings among them.
extern const ConfigRecord DEFAULT_CONFIG;

// The editor's command names, indexed by command number (entry 0 is unused).
extern const char* const COMMAND_LABELS[COMMAND_COUNT + 1];
