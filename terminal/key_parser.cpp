// One input at a time: a byte, a UTF-8 character, or an escape sequence of any dialect.
#include <algorithm>
#include <array>

#include "terminal/cp437.h"
#include "terminal/key_decoder.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t ALL_MODS = MOD_SHIFT | MOD_ALT | MOD_CTRL;
constexpr uint32_t CAPS_LOCK_BIT = 64; // of a modifier parameter's bits

struct KeyPress {
    bool valid;
    PcKey key;
    uint8_t mods;
};

constexpr KeyPress NO_KEY{false, PcKey::a, 0};

constexpr KeyPress press(PcKey key, uint8_t mods = 0) {
    return KeyPress{true, key, mods};
}

// The US layout: what each key types plain and with Shift.
struct KeyChars {
    PcKey key;
    char plain;
    char shifted;
};

// clang-format off
constexpr KeyChars US_LAYOUT[] = {
    {PcKey::digit_1, '1', '!'}, {PcKey::digit_2, '2', '@'}, {PcKey::digit_3, '3', '#'},
    {PcKey::digit_4, '4', '$'}, {PcKey::digit_5, '5', '%'}, {PcKey::digit_6, '6', '^'},
    {PcKey::digit_7, '7', '&'}, {PcKey::digit_8, '8', '*'}, {PcKey::digit_9, '9', '('},
    {PcKey::digit_0, '0', ')'}, {PcKey::minus, '-', '_'}, {PcKey::equals, '=', '+'},
    {PcKey::left_bracket, '[', '{'}, {PcKey::right_bracket, ']', '}'},
    {PcKey::backslash, '\\', '|'}, {PcKey::semicolon, ';', ':'}, {PcKey::apostrophe, '\'', '"'},
    {PcKey::grave, '`', '~'}, {PcKey::comma, ',', '<'}, {PcKey::period, '.', '>'},
    {PcKey::slash, '/', '?'}, {PcKey::space, ' ', ' '},
};
// clang-format on

struct AsciiKey {
    PcKey key;
    bool shifted;
    bool valid;
};

constexpr std::array<AsciiKey, 128> make_ascii_keys() {
    std::array<AsciiKey, 128> keys{};
    for (int letter = 0; letter < 26; ++letter) {
        PcKey key = static_cast<PcKey>(static_cast<int>(PcKey::a) + letter);
        keys['a' + letter] = AsciiKey{key, false, true};
        keys['A' + letter] = AsciiKey{key, true, true};
    }
    for (const KeyChars& k : US_LAYOUT) {
        keys[static_cast<uint8_t>(k.shifted)] = AsciiKey{k.key, true, true};
        keys[static_cast<uint8_t>(k.plain)] = AsciiKey{k.key, false, true};
    }
    return keys;
}

constexpr std::array<AsciiKey, 128> ASCII_KEYS = make_ascii_keys();

KeyPress ascii_press(uint8_t ch, uint8_t mods) {
    if (ch >= 128 || !ASCII_KEYS[ch].valid)
        return NO_KEY;
    const AsciiKey& k = ASCII_KEYS[ch];
    return press(k.key, static_cast<uint8_t>(mods | (k.shifted ? MOD_SHIFT : 0)));
}

// A control byte as the legacy terminal sends it; where keys share a byte, the common one.
KeyPress control_press(uint8_t byte, const DecoderOptions& options) {
    switch (byte) {
    case 0x00:
        return press(PcKey::digit_2, MOD_CTRL); // Ctrl+@, Ctrl+2 and Ctrl+Space
    case '\t':
        return press(PcKey::tab);
    case '\r':
        return press(PcKey::enter);
    case ESC:
        return press(PcKey::esc);
    case 0x1C:
        return press(PcKey::backslash, MOD_CTRL);
    case 0x1D:
        return press(PcKey::right_bracket, MOD_CTRL);
    case 0x1E:
        return press(PcKey::digit_6, MOD_CTRL);
    case 0x1F:
        return press(PcKey::minus, MOD_CTRL);
    case 0x7F:
        return press(PcKey::backspace);
    case 0x08: // Ctrl+H stays Ctrl+H unless the terminal sends that as a sequence
        return options.ctrl_h_is_ctrl_backspace ? press(PcKey::backspace, MOD_CTRL)
                                                : press(PcKey::h, MOD_CTRL);
    default:
        if (byte >= 1 && byte <= 26)
            return press(static_cast<PcKey>(static_cast<int>(PcKey::a) + byte - 1), MOD_CTRL);
        return NO_KEY;
    }
}

// The key of a code point in CSI u and CSI 27;m;k~: its character, or one of the kitty
// keypad and function code points.
KeyPress codepoint_press(uint32_t codepoint, uint8_t mods) {
    switch (codepoint) {
    case 8:
    case 127:
        return press(PcKey::backspace, mods);
    case 9:
        return press(PcKey::tab, mods);
    case 13:
        return press(PcKey::enter, mods);
    case 27:
        return press(PcKey::esc, mods);
    default:
        break;
    }
    if (codepoint >= 32 && codepoint < 127)
        return ascii_press(static_cast<uint8_t>(codepoint), mods);
    constexpr uint32_t KP_0 = 57399;
    constexpr PcKey KEYPAD[] = {
        PcKey::kp_0_numlock_on,
        PcKey::kp_1_numlock_on,
        PcKey::kp_2_numlock_on,
        PcKey::kp_3_numlock_on,
        PcKey::kp_4_numlock_on,
        PcKey::kp_5_numlock_on,
        PcKey::kp_6_numlock_on,
        PcKey::kp_7_numlock_on,
        PcKey::kp_8_numlock_on,
        PcKey::kp_9_numlock_on,
        PcKey::kp_period_numlock_on,
        PcKey::kp_slash,
        PcKey::kp_star,
        PcKey::kp_minus,
        PcKey::kp_plus,
        PcKey::kp_enter,
        PcKey::equals,
        PcKey::comma,
        PcKey::kp_left_numlock_off,
        PcKey::kp_right_numlock_off,
        PcKey::kp_up_numlock_off,
        PcKey::kp_down_numlock_off,
        PcKey::kp_pgup_numlock_off,
        PcKey::kp_pgdn_numlock_off,
        PcKey::kp_home_numlock_off,
        PcKey::kp_end_numlock_off,
        PcKey::kp_ins_numlock_off,
        PcKey::kp_del_numlock_off,
        PcKey::kp_center_numlock_off,
    };
    if (codepoint >= KP_0 && codepoint < KP_0 + std::size(KEYPAD))
        return press(KEYPAD[codepoint - KP_0], mods);
    return NO_KEY;
}

// Modifier parameters are 1 + bits; the lock bits and Super, Hyper and Meta are left out.
uint8_t mods_of(uint32_t parameter) {
    return parameter == 0 ? 0 : static_cast<uint8_t>((parameter - 1) & ALL_MODS);
}

// The number of CSI n ~ (and of rxvt's n $, n ^, n @).
KeyPress tilde_press(uint32_t number, uint8_t mods) {
    switch (number) {
    case 1:
    case 7:
        return press(PcKey::gray_home, mods);
    case 2:
        return press(PcKey::gray_insert, mods);
    case 3:
        return press(PcKey::gray_delete, mods);
    case 4:
    case 8:
        return press(PcKey::gray_end, mods);
    case 5:
        return press(PcKey::gray_pgup, mods);
    case 6:
        return press(PcKey::gray_pgdn, mods);
    case 23:
        return press(PcKey::f11, mods);
    case 24:
        return press(PcKey::f12, mods);
    case 57427:
        return press(PcKey::kp_center_numlock_off, mods);
    default:
        break;
    }
    if (number >= 11 && number <= 15)
        return press(static_cast<PcKey>(static_cast<int>(PcKey::f1) + number - 11), mods);
    if (number >= 17 && number <= 21)
        return press(static_cast<PcKey>(static_cast<int>(PcKey::f6) + number - 17), mods);
    // rxvt and the Linux console send Shift+F3 to Shift+F10 as the numbers past F12.
    constexpr uint32_t SHIFTED_F3_TO_F10[] = {25, 26, 28, 29, 31, 32, 33, 34};
    for (int i = 0; i < 8; ++i)
        if (number == SHIFTED_F3_TO_F10[i])
            return press(static_cast<PcKey>(static_cast<int>(PcKey::f3) + i),
                         static_cast<uint8_t>(mods | MOD_SHIFT));
    return NO_KEY;
}

// The final letter of CSI 1;m X and SS3 m X that both share.
KeyPress letter_press(uint8_t final, uint8_t mods) {
    switch (final) {
    case 'A':
        return press(PcKey::gray_up, mods);
    case 'B':
        return press(PcKey::gray_down, mods);
    case 'C':
        return press(PcKey::gray_right, mods);
    case 'D':
        return press(PcKey::gray_left, mods);
    case 'H':
        return press(PcKey::gray_home, mods);
    case 'F':
        return press(PcKey::gray_end, mods);
    case 'E':
    case 'G':
        return press(PcKey::kp_center_numlock_off, mods);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return press(static_cast<PcKey>(static_cast<int>(PcKey::f1) + final - 'P'), mods);
    case 'Z':
        return press(PcKey::tab, static_cast<uint8_t>(mods | MOD_SHIFT));
    default:
        return NO_KEY;
    }
}

// The keypad in application mode, SS3 j to y, M and X.
KeyPress keypad_press(uint8_t final, uint8_t mods) {
    switch (final) {
    case 'M':
        return press(PcKey::kp_enter, mods);
    case 'X':
        return press(PcKey::equals, mods);
    case 'j':
        return press(PcKey::kp_star, mods);
    case 'k':
    case 'l': // the Linux console's keypad +; xterm's rare keypad comma
        return press(PcKey::kp_plus, mods);
    case 'm':
        return press(PcKey::kp_minus, mods);
    case 'n':
        return press(PcKey::kp_del_numlock_off, mods);
    case 'o':
        return press(PcKey::kp_slash, mods);
    default:
        break;
    }
    // Only NumLock off sends these (with it on every terminal sends the digits): the keypad's
    // editing and cursor keys, and Shift gives the digits as on the PC.
    constexpr PcKey DIGIT_KEYS[] = {
        PcKey::kp_ins_numlock_off,   PcKey::kp_end_numlock_off,  PcKey::kp_down_numlock_off,
        PcKey::kp_pgdn_numlock_off,  PcKey::kp_left_numlock_off, PcKey::kp_center_numlock_off,
        PcKey::kp_right_numlock_off, PcKey::kp_home_numlock_off, PcKey::kp_up_numlock_off,
        PcKey::kp_pgup_numlock_off,
    };
    if (final >= 'p' && final <= 'y')
        return press(DIGIT_KEYS[final - 'p'], mods);
    return NO_KEY;
}

constexpr KeyPress ARROWS_BY_LOWER[] = {press(PcKey::gray_up), press(PcKey::gray_down),
                                        press(PcKey::gray_right), press(PcKey::gray_left)};

// rxvt: CSI a..d are Shift+arrows, SS3 a..d Ctrl+arrows.
KeyPress rxvt_arrow(uint8_t final, uint8_t mods) {
    if (final < 'a' || final > 'd')
        return NO_KEY;
    KeyPress k = ARROWS_BY_LOWER[final - 'a'];
    k.mods = mods;
    return k;
}

TerminalInput key_input(KeyPress k, uint8_t extra_mods = 0) {
    k.mods = static_cast<uint8_t>(k.mods | extra_mods);
    if (!k.valid)
        return TerminalInput{InputKind::nothing, 0};
    uint16_t word = pc_key_word(k.key, k.mods);
    return TerminalInput{word != 0 ? InputKind::key : InputKind::nothing, word};
}

Parsed complete(size_t length, TerminalInput input) {
    return Parsed{ParseStatus::complete, static_cast<uint8_t>(length), input};
}

Parsed complete_key(size_t length, KeyPress k, uint8_t extra_mods = 0) {
    return complete(length, key_input(k, extra_mods));
}

Parsed complete_nothing(size_t length) {
    return complete(length, TerminalInput{InputKind::nothing, 0});
}

Parsed not_a_key(size_t length) {
    return Parsed{ParseStatus::not_a_key, static_cast<uint8_t>(length), {InputKind::nothing, 0}};
}

constexpr Parsed NEEDS_MORE{ParseStatus::needs_more, 0, {InputKind::nothing, 0}};

// A UTF-8 character: a character of code page 437 arrives as that byte with scan code 0.
Parsed parse_utf8(const uint8_t* bytes, size_t length, uint32_t elapsed_ms) {
    uint8_t lead = bytes[0];
    size_t size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (size == 0 || lead > 0xF4)
        return not_a_key(1);
    for (size_t i = 1; i < size; ++i) {
        if (i == length)
            return elapsed_ms >= SEQUENCE_TIMEOUT_MS ? not_a_key(length) : NEEDS_MORE;
        if ((bytes[i] & 0xC0) != 0x80)
            return not_a_key(i); // the stray byte starts the next input
    }
    char32_t cp = lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i)
        cp = (cp << 6) | (bytes[i] & 0x3F);
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < SMALLEST[size] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return not_a_key(size);
    int byte = cp437_from_codepoint(cp);
    if (byte < 0)
        return complete_nothing(size);
    return complete(size, TerminalInput{InputKind::key, static_cast<uint16_t>(byte)});
}

// What may follow ESC to begin a sequence or a string; a C1 control is the same follower plus
// 0x40 in one byte (or in the two of its UTF-8 form).
enum class Introduced : uint8_t { csi, ss3, string };

struct Introducer {
    uint8_t follower;
    Introduced kind;
};

constexpr Introducer INTRODUCERS[] = {
    {'[', Introduced::csi},    {'O', Introduced::ss3}, {']', Introduced::string}, // OSC
    {'P', Introduced::string},                                                    // DCS
    {'_', Introduced::string},                                                    // APC
    {'^', Introduced::string},                                                    // PM
    {'X', Introduced::string},                                                    // SOS
};

const Introducer* introducer_of(uint8_t follower) {
    for (const Introducer& in : INTRODUCERS)
        if (in.follower == follower)
            return &in;
    return nullptr;
}

// The bytes of a C1 control at the start of bytes: one in an 8-bit locale, two (U+0080 to U+009F)
// in UTF-8, which an 8-bit locale takes too; 0 when there is none (yet).
size_t c1_size(const uint8_t* bytes, size_t length, const DecoderOptions& options) {
    if (options.eight_bit && bytes[0] >= 0x80 && bytes[0] < 0xA0)
        return 1;
    if (bytes[0] == 0xC2 && length >= 2 && bytes[1] >= 0x80 && bytes[1] < 0xA0)
        return 2;
    return 0;
}

Parsed parse_introduced(Introduced kind, const uint8_t* bytes, size_t length, size_t start,
                        uint32_t elapsed_ms, uint8_t extra, KeyPress alone,
                        const DecoderOptions& options);

// A C1 control: a sequence or string introducer, or a control that gives nothing (a stray ST).
Parsed parse_c1(const uint8_t* bytes, size_t length, size_t size, uint32_t elapsed_ms,
                const DecoderOptions& options) {
    const Introducer* in = introducer_of(static_cast<uint8_t>(bytes[size - 1] - 0x40));
    if (in == nullptr)
        return complete_nothing(size);
    return parse_introduced(in->kind, bytes, length, size, elapsed_ms, 0, NO_KEY, options);
}

// A byte that is no part of an escape sequence.
Parsed parse_byte(const uint8_t* bytes, size_t length, uint32_t elapsed_ms,
                  const DecoderOptions& options) {
    uint8_t b = bytes[0];
    if (b >= 0x80) {
        size_t size = c1_size(bytes, length, options);
        return size > 0 ? parse_c1(bytes, length, size, elapsed_ms, options)
                        : parse_utf8(bytes, length, elapsed_ms);
    }
    if (b >= 0x20 && b < 0x7F)
        return complete_key(1, ascii_press(b, 0));
    return complete_key(1, control_press(b, options));
}

constexpr int MAX_FIELDS = 4;
constexpr int MAX_SUBS = 3;
constexpr uint32_t NUMBER_CAP = 0x7FFFFF;
constexpr uint32_t LARGEST_MODIFIER = 16; // 1 + Shift, Alt, Ctrl and Meta

struct CsiParams {
    uint8_t marker; // '<', '=', '>' or '?' before the first number, else 0
    int fields;
    uint32_t value[MAX_FIELDS][MAX_SUBS];
    bool valid;
};

CsiParams read_params(const uint8_t* p, size_t count) {
    CsiParams params{};
    params.valid = true;
    size_t i = 0;
    if (count > 0 && p[0] >= '<' && p[0] <= '?') {
        params.marker = p[0];
        i = 1;
    }
    int field = 0;
    int sub = 0;
    params.fields = count > i ? 1 : 0;
    for (; i < count; ++i) {
        uint8_t c = p[i];
        if (c >= '0' && c <= '9') {
            uint32_t& v = params.value[field][sub];
            v = v * 10 + (c - '0');
            if (v > NUMBER_CAP)
                v = NUMBER_CAP;
        } else if (c == ';' && field + 1 < MAX_FIELDS) {
            ++field;
            sub = 0;
            params.fields = field + 1;
        } else if (c == ':' && sub + 1 < MAX_SUBS) {
            ++sub;
        } else {
            params.valid = false;
        }
    }
    return params;
}

uint32_t field(const CsiParams& params, int index) {
    return index < params.fields ? params.value[index][0] : 0;
}

// CSI key[:shifted[:base]] ; mods[:event] ; text u
TerminalInput kitty_input(const CsiParams& params, uint8_t extra) {
    uint32_t modifier = field(params, 1);
    uint8_t mods = mods_of(modifier);
    bool caps_lock = modifier != 0 && ((modifier - 1) & CAPS_LOCK_BIT) != 0;
    if (params.value[1][1] == 3) // a release
        return TerminalInput{InputKind::nothing, 0};
    uint32_t codepoint = params.value[0][0];
    uint32_t shifted = params.value[0][1];
    if ((mods & MOD_SHIFT) != 0 && shifted != 0) {
        // The layout's own shifted character: on the US keyboard it may need Shift or not.
        codepoint = shifted;
        mods = static_cast<uint8_t>(mods & ~MOD_SHIFT);
    }
    KeyPress k = codepoint_press(codepoint, mods);
    uint32_t base = params.value[0][2];
    if (!k.valid && base != 0 && (mods & (MOD_CTRL | MOD_ALT)) != 0)
        k = codepoint_press(base, mods); // Ctrl or Alt on another layout: the US key beneath
    // Caps Lock as the BIOS applies it: to letters only, Shift inverts it, and the Ctrl and Alt
    // words stay as they are, for those columns win over Shift.
    if (k.valid && caps_lock && k.key >= PcKey::a && k.key <= PcKey::z)
        k.mods = static_cast<uint8_t>(k.mods ^ MOD_SHIFT);
    if (!k.valid && (mods & (MOD_CTRL | MOD_ALT)) == 0) {
        int byte = cp437_from_codepoint(codepoint);
        if (byte >= 0)
            return TerminalInput{InputKind::key, static_cast<uint16_t>(byte)};
    }
    return key_input(k, extra);
}

TerminalInput csi_input(const CsiParams& params, uint8_t final, uint8_t extra,
                        const DecoderOptions& options) {
    // The attributes come with as many fields as the terminal has features (xterm: twelve).
    if (params.marker == '?' && final == 'c')
        return TerminalInput{InputKind::device_attributes, 0};
    if (!params.valid)
        return TerminalInput{InputKind::nothing, 0};
    if (params.marker == '?' && final == 'u')
        return TerminalInput{InputKind::kitty_flags, static_cast<uint16_t>(field(params, 0))};
    if (params.marker == '>' && final == 'm' && field(params, 0) == 4)
        return TerminalInput{InputKind::modify_other_keys, static_cast<uint16_t>(field(params, 1))};
    if (params.marker == '>' && final == 'c') // CSI > kind ; version ; ... c
        return TerminalInput{InputKind::secondary_attributes,
                             static_cast<uint16_t>(std::min<uint32_t>(field(params, 0), 0xFFFF)),
                             static_cast<uint16_t>(std::min<uint32_t>(field(params, 1), 0xFFFF))};
    if (params.marker != 0)
        return TerminalInput{InputKind::nothing, 0};
    uint32_t first = field(params, 0);
    uint8_t mods = mods_of(field(params, 1));
    switch (final) {
    case '~':
        if (first == 27 && params.fields >= 3) { // modifyOtherKeys: the character as shifted
            uint32_t codepoint = field(params, 2);
            if (codepoint > 32 && codepoint < 127)
                mods = static_cast<uint8_t>(mods & ~MOD_SHIFT);
            return key_input(codepoint_press(codepoint, mods), extra);
        }
        if (options.putty_keys && mods == 0 && (first == 23 || first == 24))
            return key_input(press(first == 23 ? PcKey::f1 : PcKey::f2, MOD_SHIFT), extra);
        return key_input(tilde_press(first, mods), extra);
    case '$':
        return key_input(tilde_press(first, MOD_SHIFT), extra);
    case '^':
        return key_input(tilde_press(first, MOD_CTRL), extra);
    case '@':
        return key_input(tilde_press(first, MOD_CTRL | MOD_SHIFT), extra);
    case 'u':
        return kitty_input(params, extra);
    default:
        break;
    }
    if (final >= 'a' && final <= 'd')
        return key_input(rxvt_arrow(final, MOD_SHIFT), extra);
    // Keys send 1 before their modifier; anything else (a cursor position report) is no key.
    if (params.fields >= 2 && first > 1)
        return TerminalInput{InputKind::nothing, 0};
    // The old form puts the modifier first: CSI 5 D.
    if (params.fields == 1 && first > 1 && first <= LARGEST_MODIFIER)
        mods = mods_of(first);
    return key_input(letter_press(final, mods), extra);
}

// Whether the parameters are one plain number, the only ones rxvt puts before its $ suffix; a
// mode report (CSI ? 2026;2$y, CSI 4;1$y) has two and goes on to its final byte.
bool one_number(const uint8_t* p, size_t count) {
    return count > 0 && std::all_of(p, p + count, [](uint8_t c) { return c >= '0' && c <= '9'; });
}

// An X10 mouse report: CSI M and three bytes of button and position, each of any value.
constexpr size_t X10_REPORT_BYTES = 3;

bool is_letter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The key of an SS3 final byte without a modifier: a cursor or function key, else the keypad.
KeyPress ss3_final_press(uint8_t final, uint8_t mods) {
    KeyPress k = letter_press(final, mods);
    return k.valid ? k : keypad_press(final, mods);
}

// CSI O and a letter, as qterminal sends keypad 5 (CSI O E): one key, read as SS3 and the letter.
// CSI O with anything else is a sequence of its own (no key), and what follows is read anew.
Parsed parse_csi_o(const uint8_t* bytes, size_t length, size_t start, uint32_t elapsed_ms,
                   uint8_t extra) {
    if (length == start + 1)
        return elapsed_ms >= SEQUENCE_TIMEOUT_MS ? complete_nothing(length) : NEEDS_MORE;
    uint8_t final = bytes[start + 1];
    if (!is_letter(final))
        return complete_nothing(start + 1);
    KeyPress k = ss3_final_press(final, 0);
    return k.valid ? complete_key(start + 2, k, extra) : complete_nothing(start + 2);
}

// After CSI (from start): parameters, intermediates, one final byte.
Parsed parse_csi(const uint8_t* bytes, size_t length, size_t start, uint32_t elapsed_ms,
                 uint8_t extra, KeyPress alone, const DecoderOptions& options) {
    if (length == start)
        return elapsed_ms >= SEQUENCE_TIMEOUT_MS ? complete_key(start, alone) : NEEDS_MORE;
    if (bytes[start] == '[') { // the Linux console's F1 to F5: ESC [ [ A .. E
        if (length == start + 1)
            return elapsed_ms >= SEQUENCE_TIMEOUT_MS ? not_a_key(length) : NEEDS_MORE;
        uint8_t final = bytes[start + 1];
        if (final >= 'A' && final <= 'E')
            return complete_key(
                start + 2, press(static_cast<PcKey>(static_cast<int>(PcKey::f1) + final - 'A')),
                extra);
        return final >= 0x20 && final < 0x7F ? not_a_key(start + 2) : not_a_key(start + 1);
    }
    if (bytes[start] == 'O') // qtermwidget's keypad: CSI O and an SS3 key's final letter
        return parse_csi_o(bytes, length, start, elapsed_ms, extra);
    if (bytes[start] == 'M') {
        if (length >= start + 1 + X10_REPORT_BYTES)
            return complete_nothing(start + 1 + X10_REPORT_BYTES);
        return elapsed_ms >= SEQUENCE_TIMEOUT_MS ? not_a_key(length) : NEEDS_MORE;
    }
    size_t params_end = start;
    for (size_t i = start; i < length; ++i) {
        uint8_t c = bytes[i];
        if (c >= 0x30 && c <= 0x3F) {
            if (params_end != i) // a parameter after an intermediate
                return not_a_key(i + 1);
            params_end = i + 1;
            continue;
        }
        // rxvt's Shift suffix ends the sequence
        bool rxvt_shift =
            c == '$' && params_end == i && one_number(bytes + start, params_end - start);
        if (c >= 0x20 && c <= 0x2F && !rxvt_shift)
            continue;
        if ((c >= 0x40 && c <= 0x7E) || rxvt_shift) {
            if (params_end != i) // intermediates: nothing of ours
                return complete_nothing(i + 1);
            CsiParams params = read_params(bytes + start, params_end - start);
            return complete(i + 1, csi_input(params, c, extra, options));
        }
        return not_a_key(i); // a control byte breaks the sequence; it is read on its own
    }
    return elapsed_ms >= SEQUENCE_TIMEOUT_MS ? not_a_key(length) : NEEDS_MORE;
}

// PuTTY's keypad in application mode: NumLock (no key for the PC), / * -.
constexpr KeyPress PUTTY_KEYPAD_TOP[] = {NO_KEY, press(PcKey::kp_slash), press(PcKey::kp_star),
                                         press(PcKey::kp_minus)};

// After SS3 (from start): an optional modifier, one final byte.
Parsed parse_ss3(const uint8_t* bytes, size_t length, size_t start, uint32_t elapsed_ms,
                 uint8_t extra, KeyPress alone, const DecoderOptions& options) {
    uint32_t modifier = 0;
    for (size_t i = start; i < length; ++i) {
        uint8_t c = bytes[i];
        if (c >= '0' && c <= '9') {
            modifier = std::min<uint32_t>(modifier * 10 + (c - '0'), LARGEST_MODIFIER + 1);
            continue;
        }
        if (c < 0x40 || c > 0x7E) {
            if (i == start) // ESC O and something else: Alt+O
                return complete_key(start, alone);
            return not_a_key(c < 0x20 || c >= 0x7F ? i : i + 1);
        }
        if (modifier > LARGEST_MODIFIER)
            return complete_nothing(i + 1);
        if (options.putty_keys && modifier == 0 && c >= 'A' && c <= 'D')
            return complete_key(i + 1, ARROWS_BY_LOWER[c - 'A'], MOD_CTRL | extra);
        if (options.putty_keys && modifier == 0 && c >= 'P' && c <= 'S')
            return complete_key(i + 1, PUTTY_KEYPAD_TOP[c - 'P'], extra);
        uint8_t mods = mods_of(modifier);
        KeyPress k = ss3_final_press(c, mods);
        if (!k.valid && c >= 'a' && c <= 'd')
            k = rxvt_arrow(c, static_cast<uint8_t>(mods | MOD_CTRL));
        return k.valid ? complete_key(i + 1, k, extra) : complete_nothing(i + 1);
    }
    if (elapsed_ms < SEQUENCE_TIMEOUT_MS)
        return NEEDS_MORE;
    return length == start ? complete_key(start, alone) : not_a_key(length);
}

// What follows an introducer of start bytes. alone: the key of the introducer by itself (Alt
// and the follower), none for a C1 control. A string's contents are never kept: the decoder
// swallows them. After ESC one more byte must come, or it was the Alt key.
Parsed parse_introduced(Introduced kind, const uint8_t* bytes, size_t length, size_t start,
                        uint32_t elapsed_ms, uint8_t extra, KeyPress alone,
                        const DecoderOptions& options) {
    switch (kind) {
    case Introduced::csi:
        return parse_csi(bytes, length, start, elapsed_ms, extra, alone, options);
    case Introduced::ss3:
        return parse_ss3(bytes, length, start, elapsed_ms, extra, alone, options);
    case Introduced::string:
        break;
    }
    if (length == start && alone.valid)
        return elapsed_ms >= SEQUENCE_TIMEOUT_MS ? complete_key(start, alone) : NEEDS_MORE;
    return Parsed{ParseStatus::string_start, static_cast<uint8_t>(start), {InputKind::nothing, 0}};
}

// ESC and what follows it. A second ESC before a sequence is Alt (rxvt's Alt+arrows, Alt+F1).
Parsed parse_escape(const uint8_t* bytes, size_t length, uint32_t elapsed_ms,
                    const DecoderOptions& options) {
    if (length == 1)
        return elapsed_ms >= ESC_TIMEOUT_MS ? complete_key(1, press(PcKey::esc)) : NEEDS_MORE;
    uint8_t next = bytes[1];
    if (const Introducer* in = introducer_of(next))
        return parse_introduced(in->kind, bytes, length, 2, elapsed_ms, 0,
                                ascii_press(next, MOD_ALT), options);
    if (next == ESC) {
        if (length > 2 && bytes[2] != '[' && bytes[2] != 'O' && introducer_of(bytes[2]))
            return complete_nothing(1); // the second ESC begins a string
        if (length == 2)                // Alt+Esc, which the PC drops
            return elapsed_ms >= SEQUENCE_TIMEOUT_MS ? complete_nothing(2) : NEEDS_MORE;
        if (length == 3 && (bytes[2] == '[' || bytes[2] == 'O'))
            return elapsed_ms >= SEQUENCE_TIMEOUT_MS ? complete_nothing(3) : NEEDS_MORE;
        Parsed inner = NEEDS_MORE;
        if (length > 3 && bytes[2] == '[')
            inner = parse_csi(bytes + 1, length - 1, 2, elapsed_ms, MOD_ALT, NO_KEY, options);
        else if (length > 3 && bytes[2] == 'O')
            inner = parse_ss3(bytes + 1, length - 1, 2, elapsed_ms, MOD_ALT, NO_KEY, options);
        else
            return complete_nothing(2);
        if (inner.status != ParseStatus::needs_more)
            inner.length = static_cast<uint8_t>(inner.length + 1);
        return inner;
    }
    if (next >= 0x20 && next < 0x7F)
        return complete_key(2, ascii_press(next, MOD_ALT));
    if (next == '\t') // the Linux console's Shift+Tab; Alt+Tab is the window manager's
        return complete_key(2, press(PcKey::tab, MOD_SHIFT));
    if (next < 0x80) {
        KeyPress k = control_press(next, options);
        k.mods = static_cast<uint8_t>(k.mods | MOD_ALT);
        return complete_key(2, k);
    }
    if (c1_size(bytes + 1, length - 1, options) > 0) // Esc, then a C1 control begins anew
        return complete_key(1, press(PcKey::esc));
    // Alt with a character beyond ASCII: no PC key gives that.
    Parsed inner = parse_utf8(bytes + 1, length - 1, elapsed_ms);
    if (inner.status == ParseStatus::complete)
        return complete_nothing(inner.length + 1);
    if (inner.status == ParseStatus::not_a_key)
        return complete_key(1, press(PcKey::esc));
    return inner;
}

} // namespace

Parsed parse_input(const uint8_t* bytes, size_t length, uint32_t elapsed_ms,
                   const DecoderOptions& options) {
    if (length == 0)
        return NEEDS_MORE;
    if (bytes[0] == ESC)
        return parse_escape(bytes, length, elapsed_ms, options);
    return parse_byte(bytes, length, elapsed_ms, options);
}

uint32_t pending_timeout(const uint8_t* bytes, size_t length) {
    return length == 1 && bytes[0] == ESC ? ESC_TIMEOUT_MS : SEQUENCE_TIMEOUT_MS;
}
