// The record as text.
#include <cstdio>
#include <string>

#include "config_text/config_text.h"
#include "config_text/text_fields.h"
#include "config_text/text_values.h"
#include "platform/pc_keyboard.h"

namespace {

// Turns a configuration record into text that restore_config can read back. dump_config writes a
// header and then the lines for TEXT_FIELDS, with field_value giving the value and, through an out
// parameter, the comment; the key map follows, with dump_key spelling the keys. Values that the
// menus would not store are written as they are and explained in the comment, so the text keeps
// them.
constexpr size_t FIELD_COMMENT_COLUMN = 28;
constexpr size_t KEY_SPEC_WIDTH = 24;
// The parts of a key line add up to this: "key " takes 4, the padded key 24 and "= " 2, which
// leaves 4 columns for the command and its gap. A command of two digits is followed by two blanks.
constexpr size_t KEY_COMMENT_COLUMN = 34;

constexpr char HEADER[] =
    "# KOB.CFG as text: kobcfg --dump writes it, kobcfg --restore reads it back.\n"
    "# A line is `field = value` or `key KEY = COMMAND`; `#` starts a comment. Numbers are\n"
    "# decimal, or hexadecimal after 0x. A field the text leaves out keeps its value. A key\n"
    "# line binds its key and leaves the other bindings (= none unbinds it); after\n"
    "# `keys = none` the key lines make up the whole key map.\n"
    "\n";

constexpr char KEYS_HEADER[] =
    "# KEY is the key's name, its BIOS word, or both as here; a number in decimal is the key\n"
    "# code as the key map dialog shows it. COMMAND is a number from 1 to 55 or its label.\n";

// The result must fit 31 characters, as snprintf cuts the rest. Words go in as unsigned 16-bit
// values: a negative long would give %04lX more than four digits.
std::string format(const char* pattern, long value) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Text, then its comment from the given column on (one blank at least).
void put_line(std::string& out, const std::string& text, const std::string& comment,
              size_t column) {
    out += text;
    if (!comment.empty()) {
        // With column 28, a text of 20 characters gets 8 blanks; one of 28 or more gets a single
        // blank, so its comment moves right instead of touching the value.
        out.append(text.size() < column ? column - text.size() : 1, ' ');
        out += "# ";
        out += comment;
    }
    out += '\n';
}

// The list's bytes up to the last that is not NUL, in double quotes; bytes outside the
// printable ASCII range, the quote and the backslash as escapes.
std::string quoted_list(const uint8_t* bytes, std::string& comment) {
    // end lies past the last byte that is not NUL, text_end at the first NUL. For A, NUL, B and
    // then only NULs they are 3 and 1, and A\x00B is written. The NULs past end need no writing,
    // as set_list fills the list with NULs first.
    size_t end = EXTENSION_LIST_SIZE;
    while (end > 0 && bytes[end - 1] == 0)
        --end;
    size_t text_end = 0;
    while (text_end < EXTENSION_LIST_SIZE && bytes[text_end] != 0)
        ++text_end;
    if (text_end == EXTENSION_LIST_SIZE)
        comment = "no NUL ends the list: all 80 bytes are text";
    else if (end > text_end)
        comment = "the bytes after the NUL are kept";
    std::string text = "\"";
    for (size_t i = 0; i < end; ++i) {
        const uint8_t b = bytes[i];
        if (b == '"' || b == '\\') {
            text += '\\';
            text += static_cast<char>(b);
        } else if (b >= 32 && b <= 126) {
            text += static_cast<char>(b);
        } else {
            text += format("\\x%02lX", b);
        }
    }
    return text + '"';
}

std::string colour_comment(uint16_t word) {
    // Bits 0 to 3 pick the text colour, bits 4 to 6 the background and bit 7 blinking: 0x9F gives
    // name 15 on name 1, blinking.
    std::string comment = COLOUR_NAMES[word & 0x0F];
    comment += " on ";
    comment += COLOUR_NAMES[word >> 4 & 0x07];
    if ((word & 0x80) != 0)
        comment += ", blinking";
    if ((word & 0xFF00) != 0)
        comment += format(", high byte 0x%02lX", word >> 8);
    return comment;
}

uint16_t other_flag_bits(uint16_t word) {
    return word & ~(WIDE_SCREEN | TALL_SCREEN);
}

std::string field_value(const TextField& field, const ConfigRecord& record, std::string& comment) {
    const uint16_t word = word_at(record, field.offset);
    const auto value = static_cast<int16_t>(word);
    switch (field.kind) {
    case FieldKind::flags:
        comment = format("other bits 0x%04lX", other_flag_bits(word)) + "; the switches above win";
        return format("0x%04lX", word);
    case FieldKind::bit:
        return (word & field.bit) != 0 ? "yes" : "no";
    case FieldKind::size:
        // Zero and negative numbers mean off, yet the number itself is written so that it survives
        // the round trip.
        if (value <= 0)
            comment = "off";
        return format("%ld", value);
    case FieldKind::list:
        return quoted_list(bytes_at(record, field.offset), comment);
    case FieldKind::number:
        if (value < 1)
            comment = "below 1: the menus never store it";
        return format("%ld", value);
    case FieldKind::boolean:
        if (value == 0)
            return "no";
        if (value == -1)
            return "yes";
        comment = "yes, stored as this number; the menus store -1";
        return format("%ld", value);
    case FieldKind::colour:
        comment = colour_comment(word);
        return colour_number(word);
    }
    return "";
}

std::string command_comment(CommandNumber command) {
    if (command >= 1 && command <= COMMAND_COUNT)
        return COMMAND_LABELS[command];
    return command == 0 ? "unbound" : "no such command";
}

void put_key_map(std::string& out, const ConfigRecord& record) {
    const int count = record.binding_count;
    out += "\n";
    const std::string no_keys = std::string(NO_KEYS_FIELD) + " = " + NO_KEYS_VALUE;
    if (count == 0) {
        put_line(out, no_keys, "the key map is empty", FIELD_COMMENT_COLUMN);
        return;
    }
    out += format("# The key map: %ld ", count);
    out += count == 1 ? "binding" : "bindings";
    out += " in the order they are stored.\n";
    out += KEYS_HEADER;
    // This line must come before the bindings: it makes restoring build the map from nothing, so
    // that order, repeated keys and commands of 0 come back as stored.
    put_line(out, no_keys, "the lines below are the whole map", FIELD_COMMENT_COLUMN);
    for (int i = 0; i < count; ++i) {
        const KeyBinding& binding = record.bindings[i];
        std::string note;
        std::string spec = dump_key(binding.key, note);
        for (int j = 0; j < i; ++j)
            if (record.bindings[j].key == binding.key) {
                note = "bound again: the menus show the first binding";
                break;
            }
        spec.append(spec.size() < KEY_SPEC_WIDTH ? KEY_SPEC_WIDTH - spec.size() : 1, ' ');
        std::string comment = command_comment(binding.command);
        if (!note.empty())
            comment += "; " + note;
        put_line(out, "key " + spec + "= " + format("%ld", binding.command), comment,
                 KEY_COMMENT_COLUMN);
    }
}

} // namespace

std::string dump_key(KeyCode key, std::string& note) {
    // The cast to 16 bits below is made only for a code that is_key_word accepts. note is left as
    // it came when the key has a name, so callers pass it in empty.
    if (!is_key_word(key)) {
        note = "not a key word: a key code the keyboard never gives";
        return format("%ld", key);
    }
    const auto word = static_cast<uint16_t>(key);
    char name[PC_KEY_NAME_SIZE];
    if (!pc_word_name(word, name)) {
        note = "no key gives this word";
        return format("0x%04lX", word);
    }
    return std::string(name) + format(" (0x%04lX)", word);
}

std::string dump_config(const ConfigRecord& record) {
    std::string out = HEADER;
    for (const TextField& field : TEXT_FIELDS) {
        if (field.kind == FieldKind::flags && other_flag_bits(word_at(record, field.offset)) == 0)
            continue;
        std::string comment;
        // A statement of its own, because field_value fills comment: inside the put_line call the
        // order in which the arguments are evaluated would not be fixed.
        std::string value = field_value(field, record, comment);
        put_line(out, std::string(field.name) + " = " + value, comment, FIELD_COMMENT_COLUMN);
    }
    put_key_map(out, record);
    return out;
}
