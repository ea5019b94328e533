/*
 * Turns the written values of a configuration into words, key codes, command numbers and list
 * bytes, and builds the messages for values that do not fit. Numbers in each reader go through
 * parse_integer, and the reader then applies its own range and cast. Names are tried before
 * numbers for colours and keys, while commands try the number first. The readers hold no state
 * between calls, and a caller has to look at the returned text before it uses the output, which
 * may be untouched or half filled after a failure.
 */
#include "config_text/text_values.h"

#include <cstdio>

#include "config_text/text_fields.h"
#include "platform/pc_keyboard.h"

namespace {

// Only space and tab count, so trim leaves a carriage return or newline where it is.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Changes ASCII letters alone, whatever the locale; bytes of 128 and above pass through unchanged,
// so UTF-8 text stays whole.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int hex_digit(char c) {
    c = fold(c);
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string hex_word(uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

bool is_control(uint8_t c) {
    return c < 32 || c == 127;
}

// Shared by both forms of read_list, so that a control character gets the same advice in either.
constexpr char CONTROL_IN_LIST[] = "a control character in the list; write it in double quotes "
                                   "as \\xHH";

// Looks at the first character only. It chooses which message a bad value gets, and parse_integer
// still decides whether the text is a number.
bool looks_numeric(std::string_view text) {
    return !text.empty() &&
           (text[0] == '-' || text[0] == '+' || (text[0] >= '0' && text[0] <= '9'));
}

// "light grey on blue, blinking", in any case, grey or gray.
bool colour_by_name(std::string_view value, uint16_t& word, bool& light_background) {
    // In one pass: "gray" is "grey" with one letter changed.
    std::string text;
    text.reserve(value.size());
    for (char c : value) {
        text += fold(c);
        if (text.ends_with("gray"))
            text[text.size() - 2] = 'e';
    }
    uint16_t blink = 0;
    // The longer suffix goes first: " blinking" also ends ", blinking", and cutting just that
    // would leave "blue,", which matches no colour.
    for (std::string_view suffix : {", blinking", " blinking"})
        if (text.size() > suffix.size() && text.ends_with(suffix)) {
            text.resize(text.size() - suffix.size());
            blink = 0x80;
            break;
        }
    const size_t on = text.find(" on ");
    if (on == std::string::npos)
        return false;
    const std::string_view fg = trim(std::string_view(text).substr(0, on));
    const std::string_view bg = trim(std::string_view(text).substr(on + 4));
    int f = -1;
    int b = -1;
    for (int i = 0; i < 16; ++i) {
        if (fg == COLOUR_NAMES[i])
            f = i;
        if (bg == COLOUR_NAMES[i])
            b = i;
    }
    // Set only when both names are known and the background is one of the last eight, as in "white
    // on yellow", so that read_colour can name the real reason for the refusal.
    light_background = f >= 0 && b >= 8;
    if (f < 0 || b < 0 || b >= 8)
        return false;
    // Foreground in bits 0 to 3, background in bits 4 to 6, blinking in bit 7: "light grey on
    // blue, blinking" is 7 + 0x10 + 0x80 = 0x97.
    word = static_cast<uint16_t>(f | b << 4 | blink);
    return true;
}

std::string key_number(std::string_view text, long long value, bool hex, KeyCode& key) {
    if (hex && (value < 0 || value > UINT16_MAX))
        return "key " + excerpt(text) + ": a BIOS word in hexadecimal is 0x0000 to 0xFFFF";
    if (!hex && (value < INT32_MIN || value > INT32_MAX))
        return "key " + excerpt(text) + " is out of range for a key code";
    // Hexadecimal is sign-extended from 16 bits and decimal is kept as it is: 0x8400 becomes
    // -31744, but 33792, the same number in decimal, stays 33792 and is a different key code.
    key = hex ? static_cast<int16_t>(static_cast<uint16_t>(value)) : static_cast<KeyCode>(value);
    return "";
}

// Gives no_key through the status when the text names no key, so that it may be a number.
std::string key_name(std::string_view name, KeyCode& key, KeyNameStatus& status) {
    uint16_t word = 0;
    status = pc_name_word(name.data(), name.size(), word);
    // Written whatever the status says, so key means something only when the returned text is
    // empty.
    key = static_cast<int16_t>(word);
    if (status == KeyNameStatus::no_word)
        return "key " + quote(name) + ": the keyboard gives no word for it; write the word " +
               "as a number";
    if (status == KeyNameStatus::no_key)
        return "key " + quote(name) + ": no such key";
    if (status == KeyNameStatus::modifier_twice)
        return "key " + quote(name) + ": a modifier is given twice";
    return "";
}

} // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view before_comment(std::string_view text) {
    return text.substr(0, text.find('#'));
}

bool same_words(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

std::string excerpt(std::string_view text) {
    if (text.size() <= EXCERPT_SIZE)
        return std::string(text);
    // Steps back from the cut to the start of the character it falls in: with a two-byte character
    // at bytes 59 and 60, the excerpt keeps 59 bytes. The index is in range because the text is
    // longer than EXCERPT_SIZE here.
    size_t end = EXCERPT_SIZE;
    // Not inside a UTF-8 character: its continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "...";
}

std::string quote(std::string_view text) {
    // Appended piece by piece: g++ 12 at -O2 and above warns falsely (-Wrestrict) on "\"" + text.
    std::string quoted = excerpt(text);
    quoted.insert(quoted.begin(), '"');
    quoted += '"';
    return quoted;
}

std::string colour_number(uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, word > 0xFF ? "0x%04X" : "0x%02X", word);
    return text;
}

bool parse_integer(std::string_view text, long long& value, bool& hex) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // At least one character must follow the prefix. A bare "0x" is therefore taken as decimal and
    // fails at the x.
    hex = text.size() > 2 && text[0] == '0' && fold(text[1]) == 'x';
    if (hex)
        text.remove_prefix(2);
    // Twelve digits are beyond every range here and far from overflowing.
    if (text.empty() || text.size() > 12)
        return false;
    long long v = 0;
    for (char c : text) {
        const int d = hex ? hex_digit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0)
            return false;
        v = v * (hex ? 16 : 10) + d;
    }
    value = negative ? -v : v;
    return true;
}

std::string read_word(std::string_view text, uint16_t& word) {
    long long v;
    bool hex;
    if (!parse_integer(text, v, hex))
        return quote(text) + " is not a number";
    if (v < INT16_MIN || v > UINT16_MAX)
        return quote(text) + " is out of range (-32768 to 65535)";
    // The negative half wraps to the same 16 bits, so -1 and 65535 both store 0xFFFF.
    word = static_cast<uint16_t>(v);
    return "";
}

std::string read_switch(std::string_view text, uint16_t& word) {
    if (same_words(text, "yes") || same_words(text, "no")) {
        // Yes sets all sixteen bits rather than just 1; a number is stored as given.
        word = same_words(text, "yes") ? 0xFFFF : 0;
        return "";
    }
    if (!looks_numeric(text))
        return quote(text) + " is not yes, no or a number";
    return read_word(text, word);
}

std::string read_colour(std::string_view text, uint16_t& word) {
    bool light_background = false;
    if (colour_by_name(text, word, light_background))
        return "";
    if (light_background)
        return "the background is one of the first eight colours, black to light grey";
    if (!looks_numeric(text))
        return quote(text) + " is not a colour: a number or \"white on blue\"";
    return read_word(text, word);
}

// The quoted form appends to bytes while the bare form replaces them, so bytes has to come in
// empty. A "#" is an ordinary list byte inside the quotes but ends a bare list.
std::string read_list(std::string_view text, std::string& bytes) {
    text = trim(text);
    if (text.empty() || text[0] != '"') {
        // Bare, the list is its bytes as they stand, with the rule of the quoted form for
        // controls: no escapes, so none at all.
        bytes = trim(before_comment(text));
        for (char c : bytes)
            if (is_control(static_cast<uint8_t>(c)))
                return CONTROL_IN_LIST;
        return "";
    }
    size_t i = 1;
    for (;; ++i) {
        if (i >= text.size())
            return "the list has no closing quote";
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '"')
            break;
        if (is_control(c))
            return CONTROL_IN_LIST;
        if (c != '\\') {
            bytes += static_cast<char>(c);
            continue;
        }
        // A backslash at the very end yields a zero here, which matches no escape and is reported
        // as unknown.
        const char e = i + 1 < text.size() ? text[i + 1] : '\0';
        if (e == '"' || e == '\\') {
            bytes += e;
            ++i;
        } else if (e == 'x' && i + 3 < text.size() && hex_digit(text[i + 2]) >= 0 &&
                   hex_digit(text[i + 3]) >= 0) {
            bytes += static_cast<char>(hex_digit(text[i + 2]) * 16 + hex_digit(text[i + 3]));
            // Together with the loop's own step this passes all four characters of the escape:
            // \x41 adds one byte, "A". An escape may also give a control byte, since only
            // characters standing in the text are checked.
            i += 3;
        } else {
            return "unknown escape in the list; the list takes \\\", \\\\ and \\xHH";
        }
    }
    const std::string_view after = trim(text.substr(i + 1));
    if (!after.empty() && after[0] != '#')
        return "text after the closing quote";
    return "";
}

std::string read_key(std::string_view text, KeyCode& key) {
    long long v;
    bool hex;
    KeyNameStatus status;
    if (!text.empty() && text.back() == ')') {
        // The last parenthesis opens the number, so the name before it may contain one. As the
        // text ends in ")", the length taken below cannot go under zero; "()" gives an empty
        // number.
        const size_t open = text.rfind('(');
        if (open == std::string_view::npos)
            return "key " + quote(text) + ": no such key";
        const std::string_view name = trim(text.substr(0, open));
        const std::string_view number = trim(text.substr(open + 1, text.size() - open - 2));
        std::string wrong = key_name(name, key, status);
        if (!wrong.empty())
            return wrong;
        if (!parse_integer(number, v, hex))
            return "key " + excerpt(name) + ": " + quote(number) + " is not a number";
        KeyCode numbered = 0;
        wrong = key_number(number, v, hex, numbered);
        if (!wrong.empty())
            return wrong;
        // Both sides are key codes by now, so a hexadecimal word matches after sign extension,
        // while a decimal number must be the signed code: -31744, not 33792, for the word 0x8400.
        if (numbered != key)
            return "key " + excerpt(name) + " is " + hex_word(static_cast<uint16_t>(key)) +
                   ", not " + std::string(number);
        return "";
    }
    // A name first: the digit keys are named "1" to "0".
    std::string wrong = key_name(text, key, status);
    // Only an unknown name may still be a number. A key that was found returns the empty text
    // here, and a name with another fault keeps its own message. Thus "1" is the key of that name,
    // not key code 1.
    if (status != KeyNameStatus::no_key)
        return wrong;
    if (!parse_integer(text, v, hex))
        return wrong;
    return key_number(text, v, hex, key);
}

std::string read_command(std::string_view text, CommandNumber& command) {
    long long v;
    bool hex;
    // A number is checked against the 16-bit range only, not against COMMAND_COUNT, so numbers
    // without a label are accepted too.
    if (parse_integer(text, v, hex)) {
        if (v < INT16_MIN || v > INT16_MAX)
            return "command " + excerpt(text) + " is out of range (-32768 to 32767)";
        command = static_cast<CommandNumber>(v);
        return "";
    }
    // Labels are matched from index 1, as the index is the command number itself; entry 0 is never
    // compared.
    for (int i = 1; i <= COMMAND_COUNT; ++i)
        if (same_words(text, COMMAND_LABELS[i])) {
            command = static_cast<CommandNumber>(i);
            return "";
        }
    return "command " + quote(text) + " is no command number or label";
}
