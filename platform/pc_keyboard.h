// The US PC keyboard: every key, the name printed on it, where it sits, and the word the classic
// keyboard service (function 00h) hands over for it plain, with Shift, with Ctrl and with Alt; 0
// where it hands over nothing. Generated once from the keyboard reference table, whose words
// tests/data/bios_keys.tsv keeps; a unit test holds the two in step.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PcKey : uint8_t {
    a,
    b,
    c,
    d,
    e,
    f,
    g,
    h,
    i,
    j,
    k,
    l,
    m,
    n,
    o,
    p,
    q,
    r,
    s,
    t,
    u,
    v,
    w,
    x,
    y,
    z,
    digit_1,
    digit_2,
    digit_3,
    digit_4,
    digit_5,
    digit_6,
    digit_7,
    digit_8,
    digit_9,
    digit_0,
    minus,
    equals,
    left_bracket,
    right_bracket,
    backslash,
    semicolon,
    apostrophe,
    grave,
    comma,
    period,
    slash,
    esc,
    backspace,
    tab,
    enter,
    space,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    gray_insert,
    gray_delete,
    gray_home,
    gray_end,
    gray_pgup,
    gray_pgdn,
    gray_up,
    gray_down,
    gray_left,
    gray_right,
    kp_ins_numlock_off,
    kp_del_numlock_off,
    kp_home_numlock_off,
    kp_end_numlock_off,
    kp_pgup_numlock_off,
    kp_pgdn_numlock_off,
    kp_up_numlock_off,
    kp_down_numlock_off,
    kp_left_numlock_off,
    kp_right_numlock_off,
    kp_center_numlock_off,
    kp_0_numlock_on,
    kp_1_numlock_on,
    kp_2_numlock_on,
    kp_3_numlock_on,
    kp_4_numlock_on,
    kp_5_numlock_on,
    kp_6_numlock_on,
    kp_7_numlock_on,
    kp_8_numlock_on,
    kp_9_numlock_on,
    kp_period_numlock_on,
    kp_slash,
    kp_star,
    kp_minus,
    kp_plus,
    kp_enter,
};

constexpr int PC_KEY_COUNT = 101;

// Modifier bits; with several held the word is the one of Alt over Ctrl over Shift.
constexpr uint8_t MOD_SHIFT = 1;
constexpr uint8_t MOD_ALT = 2;
constexpr uint8_t MOD_CTRL = 4;

// Columns: plain, Shift, Ctrl, Alt.
// clang-format off
inline constexpr uint16_t PC_KEY_WORDS[PC_KEY_COUNT][4] = {
    {0x1E61, 0x1E41, 0x1E01, 0x1E00}, // a
    {0x3062, 0x3042, 0x3002, 0x3000}, // b
    {0x2E63, 0x2E43, 0x2E03, 0x2E00}, // c
    {0x2064, 0x2044, 0x2004, 0x2000}, // d
    {0x1265, 0x1245, 0x1205, 0x1200}, // e
    {0x2166, 0x2146, 0x2106, 0x2100}, // f
    {0x2267, 0x2247, 0x2207, 0x2200}, // g
    {0x2368, 0x2348, 0x2308, 0x2300}, // h
    {0x1769, 0x1749, 0x1709, 0x1700}, // i
    {0x246A, 0x244A, 0x240A, 0x2400}, // j
    {0x256B, 0x254B, 0x250B, 0x2500}, // k
    {0x266C, 0x264C, 0x260C, 0x2600}, // l
    {0x326D, 0x324D, 0x320D, 0x3200}, // m
    {0x316E, 0x314E, 0x310E, 0x3100}, // n
    {0x186F, 0x184F, 0x180F, 0x1800}, // o
    {0x1970, 0x1950, 0x1910, 0x1900}, // p
    {0x1071, 0x1051, 0x1011, 0x1000}, // q
    {0x1372, 0x1352, 0x1312, 0x1300}, // r
    {0x1F73, 0x1F53, 0x1F13, 0x1F00}, // s
    {0x1474, 0x1454, 0x1414, 0x1400}, // t
    {0x1675, 0x1655, 0x1615, 0x1600}, // u
    {0x2F76, 0x2F56, 0x2F16, 0x2F00}, // v
    {0x1177, 0x1157, 0x1117, 0x1100}, // w
    {0x2D78, 0x2D58, 0x2D18, 0x2D00}, // x
    {0x1579, 0x1559, 0x1519, 0x1500}, // y
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00}, // z
    {0x0231, 0x0221, 0x0000, 0x7800}, // digit_1
    {0x0332, 0x0340, 0x0300, 0x7900}, // digit_2
    {0x0433, 0x0423, 0x0000, 0x7A00}, // digit_3
    {0x0534, 0x0524, 0x0000, 0x7B00}, // digit_4
    {0x0635, 0x0625, 0x0000, 0x7C00}, // digit_5
    {0x0736, 0x075E, 0x071E, 0x7D00}, // digit_6
    {0x0837, 0x0826, 0x0000, 0x7E00}, // digit_7
    {0x0938, 0x092A, 0x0000, 0x7F00}, // digit_8
    {0x0A39, 0x0A28, 0x0000, 0x8000}, // digit_9
    {0x0B30, 0x0B29, 0x0000, 0x8100}, // digit_0
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200}, // minus
    {0x0D3D, 0x0D2B, 0x0000, 0x8300}, // equals
    {0x1A5B, 0x1A7B, 0x1A1B, 0x0000}, // left_bracket
    {0x1B5D, 0x1B7D, 0x1B1D, 0x0000}, // right_bracket
    {0x2B5C, 0x2B7C, 0x2B1C, 0x0000}, // backslash
    {0x273B, 0x273A, 0x0000, 0x0000}, // semicolon
    {0x2827, 0x2822, 0x0000, 0x0000}, // apostrophe
    {0x2960, 0x297E, 0x0000, 0x0000}, // grave
    {0x332C, 0x333C, 0x0000, 0x0000}, // comma
    {0x342E, 0x343E, 0x0000, 0x0000}, // period
    {0x352F, 0x353F, 0x0000, 0x0000}, // slash
    {0x011B, 0x011B, 0x011B, 0x0000}, // esc
    {0x0E08, 0x0E08, 0x0E7F, 0x0000}, // backspace
    {0x0F09, 0x0F00, 0x0000, 0x0000}, // tab
    {0x1C0D, 0x1C0D, 0x1C0A, 0x0000}, // enter
    {0x3920, 0x3920, 0x3920, 0x3920}, // space
    {0x3B00, 0x5400, 0x5E00, 0x6800}, // f1
    {0x3C00, 0x5500, 0x5F00, 0x6900}, // f2
    {0x3D00, 0x5600, 0x6000, 0x6A00}, // f3
    {0x3E00, 0x5700, 0x6100, 0x6B00}, // f4
    {0x3F00, 0x5800, 0x6200, 0x6C00}, // f5
    {0x4000, 0x5900, 0x6300, 0x6D00}, // f6
    {0x4100, 0x5A00, 0x6400, 0x6E00}, // f7
    {0x4200, 0x5B00, 0x6500, 0x6F00}, // f8
    {0x4300, 0x5C00, 0x6600, 0x7000}, // f9
    {0x4400, 0x5D00, 0x6700, 0x7100}, // f10
    {0x0000, 0x0000, 0x0000, 0x0000}, // f11
    {0x0000, 0x0000, 0x0000, 0x0000}, // f12
    {0x5200, 0x5200, 0x0000, 0x0000}, // gray_insert
    {0x5300, 0x5300, 0x0000, 0x0000}, // gray_delete
    {0x4700, 0x4700, 0x7700, 0x0000}, // gray_home
    {0x4F00, 0x4F00, 0x7500, 0x0000}, // gray_end
    {0x4900, 0x4900, 0x8400, 0x0000}, // gray_pgup
    {0x5100, 0x5100, 0x7600, 0x0000}, // gray_pgdn
    {0x4800, 0x4800, 0x0000, 0x0000}, // gray_up
    {0x5000, 0x5000, 0x0000, 0x0000}, // gray_down
    {0x4B00, 0x4B00, 0x7300, 0x0000}, // gray_left
    {0x4D00, 0x4D00, 0x7400, 0x0000}, // gray_right
    {0x5200, 0x5230, 0x0000, 0x0000}, // kp_ins_numlock_off
    {0x5300, 0x532E, 0x0000, 0x0000}, // kp_del_numlock_off
    {0x4700, 0x4737, 0x7700, 0x0000}, // kp_home_numlock_off
    {0x4F00, 0x4F31, 0x7500, 0x0000}, // kp_end_numlock_off
    {0x4900, 0x4939, 0x8400, 0x0000}, // kp_pgup_numlock_off
    {0x5100, 0x5133, 0x7600, 0x0000}, // kp_pgdn_numlock_off
    {0x4800, 0x4838, 0x0000, 0x0000}, // kp_up_numlock_off
    {0x5000, 0x5032, 0x0000, 0x0000}, // kp_down_numlock_off
    {0x4B00, 0x4B34, 0x7300, 0x0000}, // kp_left_numlock_off
    {0x4D00, 0x4D36, 0x7400, 0x0000}, // kp_right_numlock_off
    {0x0000, 0x4C35, 0x0000, 0x0000}, // kp_center_numlock_off
    {0x5230, 0x5200, 0x0000, 0x0000}, // kp_0_numlock_on
    {0x4F31, 0x4F00, 0x7500, 0x0000}, // kp_1_numlock_on
    {0x5032, 0x5000, 0x0000, 0x0000}, // kp_2_numlock_on
    {0x5133, 0x5100, 0x7600, 0x0000}, // kp_3_numlock_on
    {0x4B34, 0x4B00, 0x7300, 0x0000}, // kp_4_numlock_on
    {0x4C35, 0x0000, 0x0000, 0x0000}, // kp_5_numlock_on
    {0x4D36, 0x4D00, 0x7400, 0x0000}, // kp_6_numlock_on
    {0x4737, 0x4700, 0x7700, 0x0000}, // kp_7_numlock_on
    {0x4838, 0x4800, 0x0000, 0x0000}, // kp_8_numlock_on
    {0x4939, 0x4900, 0x8400, 0x0000}, // kp_9_numlock_on
    {0x532E, 0x5300, 0x0000, 0x0000}, // kp_period_numlock_on
    {0x352F, 0x352F, 0x0000, 0x0000}, // kp_slash
    {0x372A, 0x372A, 0x0000, 0x0000}, // kp_star
    {0x4A2D, 0x4A2D, 0x0000, 0x0000}, // kp_minus
    {0x4E2B, 0x4E2B, 0x0000, 0x0000}, // kp_plus
    {0x1C0D, 0x1C0D, 0x1C0A, 0x0000}, // kp_enter
};
// clang-format on

// The name of each key as the keyboard labels it; the keypad's keys carry "keypad " before it,
// under the label of the NumLock state they stand for. Every name is different.
// clang-format off
inline constexpr const char* PC_KEY_NAMES[PC_KEY_COUNT] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
    "-", "=", "[", "]", "\\", ";", "'", "`", ",", ".", "/",
    "Esc", "Backspace", "Tab", "Enter", "Space",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Ins", "Del", "Home", "End", "PgUp", "PgDn", "Up", "Down", "Left", "Right",
    "keypad Ins", "keypad Del", "keypad Home", "keypad End", "keypad PgUp", "keypad PgDn",
    "keypad Up", "keypad Down", "keypad Left", "keypad Right", "keypad center",
    "keypad 0", "keypad 1", "keypad 2", "keypad 3", "keypad 4",
    "keypad 5", "keypad 6", "keypad 7", "keypad 8", "keypad 9", "keypad .",
    "keypad /", "keypad *", "keypad -", "keypad +", "keypad Enter",
};
// clang-format on

// Where each key sits on the enhanced keyboard, in quarters of a key's width, from the top left
// corner of Esc: the function row, half a key's gap, then the five rows of the main block, the
// editing block and the arrows, and the numeric keypad. A keypad key stands for both of its
// NumLock states, so its two entries share a place.
struct PcKeyPlace {
    uint8_t x;
    uint8_t y;
    uint8_t width;
    uint8_t height;
};

constexpr int PC_KEYBOARD_WIDTH = 90;  // 22.5 keys
constexpr int PC_KEYBOARD_HEIGHT = 26; // 6.5 keys
constexpr int PC_KEY_QUARTERS = 4;     // a plain key is four quarters square

// clang-format off
inline constexpr PcKeyPlace PC_KEY_PLACES[PC_KEY_COUNT] = {
    {7, 14, 4, 4}, // a
    {25, 18, 4, 4}, // b
    {17, 18, 4, 4}, // c
    {15, 14, 4, 4}, // d
    {14, 10, 4, 4}, // e
    {19, 14, 4, 4}, // f
    {23, 14, 4, 4}, // g
    {27, 14, 4, 4}, // h
    {34, 10, 4, 4}, // i
    {31, 14, 4, 4}, // j
    {35, 14, 4, 4}, // k
    {39, 14, 4, 4}, // l
    {33, 18, 4, 4}, // m
    {29, 18, 4, 4}, // n
    {38, 10, 4, 4}, // o
    {42, 10, 4, 4}, // p
    {6, 10, 4, 4}, // q
    {18, 10, 4, 4}, // r
    {11, 14, 4, 4}, // s
    {22, 10, 4, 4}, // t
    {30, 10, 4, 4}, // u
    {21, 18, 4, 4}, // v
    {10, 10, 4, 4}, // w
    {13, 18, 4, 4}, // x
    {26, 10, 4, 4}, // y
    {9, 18, 4, 4}, // z
    {4, 6, 4, 4}, // digit_1
    {8, 6, 4, 4}, // digit_2
    {12, 6, 4, 4}, // digit_3
    {16, 6, 4, 4}, // digit_4
    {20, 6, 4, 4}, // digit_5
    {24, 6, 4, 4}, // digit_6
    {28, 6, 4, 4}, // digit_7
    {32, 6, 4, 4}, // digit_8
    {36, 6, 4, 4}, // digit_9
    {40, 6, 4, 4}, // digit_0
    {44, 6, 4, 4}, // minus
    {48, 6, 4, 4}, // equals
    {46, 10, 4, 4}, // left_bracket
    {50, 10, 4, 4}, // right_bracket
    {54, 10, 6, 4}, // backslash
    {43, 14, 4, 4}, // semicolon
    {47, 14, 4, 4}, // apostrophe
    {0, 6, 4, 4}, // grave
    {37, 18, 4, 4}, // comma
    {41, 18, 4, 4}, // period
    {45, 18, 4, 4}, // slash
    {0, 0, 4, 4}, // esc
    {52, 6, 8, 4}, // backspace
    {0, 10, 6, 4}, // tab
    {51, 14, 9, 4}, // enter
    {16, 22, 28, 4}, // space
    {8, 0, 4, 4}, // f1
    {12, 0, 4, 4}, // f2
    {16, 0, 4, 4}, // f3
    {20, 0, 4, 4}, // f4
    {26, 0, 4, 4}, // f5
    {30, 0, 4, 4}, // f6
    {34, 0, 4, 4}, // f7
    {38, 0, 4, 4}, // f8
    {44, 0, 4, 4}, // f9
    {48, 0, 4, 4}, // f10
    {52, 0, 4, 4}, // f11
    {56, 0, 4, 4}, // f12
    {61, 6, 4, 4}, // gray_insert
    {61, 10, 4, 4}, // gray_delete
    {65, 6, 4, 4}, // gray_home
    {65, 10, 4, 4}, // gray_end
    {69, 6, 4, 4}, // gray_pgup
    {69, 10, 4, 4}, // gray_pgdn
    {65, 18, 4, 4}, // gray_up
    {65, 22, 4, 4}, // gray_down
    {61, 22, 4, 4}, // gray_left
    {69, 22, 4, 4}, // gray_right
    {74, 22, 8, 4}, // kp_ins_numlock_off
    {82, 22, 4, 4}, // kp_del_numlock_off
    {74, 10, 4, 4}, // kp_home_numlock_off
    {74, 18, 4, 4}, // kp_end_numlock_off
    {82, 10, 4, 4}, // kp_pgup_numlock_off
    {82, 18, 4, 4}, // kp_pgdn_numlock_off
    {78, 10, 4, 4}, // kp_up_numlock_off
    {78, 18, 4, 4}, // kp_down_numlock_off
    {74, 14, 4, 4}, // kp_left_numlock_off
    {82, 14, 4, 4}, // kp_right_numlock_off
    {78, 14, 4, 4}, // kp_center_numlock_off
    {74, 22, 8, 4}, // kp_0_numlock_on
    {74, 18, 4, 4}, // kp_1_numlock_on
    {78, 18, 4, 4}, // kp_2_numlock_on
    {82, 18, 4, 4}, // kp_3_numlock_on
    {74, 14, 4, 4}, // kp_4_numlock_on
    {78, 14, 4, 4}, // kp_5_numlock_on
    {82, 14, 4, 4}, // kp_6_numlock_on
    {74, 10, 4, 4}, // kp_7_numlock_on
    {78, 10, 4, 4}, // kp_8_numlock_on
    {82, 10, 4, 4}, // kp_9_numlock_on
    {82, 22, 4, 4}, // kp_period_numlock_on
    {78, 6, 4, 4}, // kp_slash
    {82, 6, 4, 4}, // kp_star
    {86, 6, 4, 4}, // kp_minus
    {86, 10, 4, 8}, // kp_plus
    {86, 18, 4, 8}, // kp_enter
};
// clang-format on

// The keys that give no word of their own: the shifts and locks, and the system keys. mods is the
// modifier a key holds down, 0 for the others.
struct PcSilentKey {
    const char* name;
    PcKeyPlace place;
    uint8_t mods;
};

// clang-format off
inline constexpr PcSilentKey PC_SILENT_KEYS[] = {
    {"Print Screen", {61, 0, 4, 4}, 0},
    {"Scroll Lock", {65, 0, 4, 4}, 0},
    {"Pause", {69, 0, 4, 4}, 0},
    {"Num Lock", {74, 6, 4, 4}, 0},
    {"Caps Lock", {0, 14, 7, 4}, 0},
    {"Shift", {0, 18, 9, 4}, MOD_SHIFT},
    {"Shift", {49, 18, 11, 4}, MOD_SHIFT},
    {"Ctrl", {0, 22, 6, 4}, MOD_CTRL},
    {"Alt", {10, 22, 6, 4}, MOD_ALT},
    {"Alt", {44, 22, 6, 4}, MOD_ALT},
    {"Ctrl", {54, 22, 6, 4}, MOD_CTRL},
};
// clang-format on

// Whether a key is one of the keypad's that NumLock switches, in the state where it gives a
// digit or the point.
constexpr bool pc_key_numlock_on(PcKey key) {
    return key >= PcKey::kp_0_numlock_on && key <= PcKey::kp_period_numlock_on;
}
constexpr bool pc_key_numlock_off(PcKey key) {
    return key >= PcKey::kp_ins_numlock_off && key <= PcKey::kp_center_numlock_off;
}

// The word the classic keyboard service gives for a key with modifiers, 0 when it gives none.
uint16_t pc_key_word(PcKey key, uint8_t mods);

// The longest name of a keystroke, "Shift+keypad Enter" and the like, with its NUL.
constexpr size_t PC_KEY_NAME_SIZE = 32;

// The one name of a word: the key and modifiers that give it, plain keys before Shift before
// Ctrl before Alt, and the main keys before the keypad. False when no keystroke gives the word.
bool pc_word_name(uint16_t word, char (&name)[PC_KEY_NAME_SIZE]);

enum class KeyNameStatus : uint8_t { word, no_word, no_key, modifier_twice };

// The word of a keystroke named as "Ctrl+Left", "Shift+F1", "keypad +" (modifiers in any order,
// letters in any case): word, or no_word for a keystroke the service drops (Ctrl+1, F11), no_key
// for a name that is no key, modifier_twice where one modifier comes twice (Ctrl+Ctrl+F1).
KeyNameStatus pc_name_word(const char* name, size_t length, uint16_t& word);
