// Text over a record: fields by name, key lines over the key map.
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>

#include "config_text/config_text.h"
#include "config_text/text_fields.h"
#include "config_text/text_values.h"
#include "platform/pc_keyboard.h"

namespace {

// Reads configuration text line by line over a working copy of a record and hands the copy back
// only if no line was wrong. read_line sends a statement to the field setters or to add_binding;
// an error marks the whole run as failed but reading goes on, so one run reports the faults of
// many lines. Word and list fields go straight into the copy, while single-bit switches and the
// key map are held aside until finish puts them in. An accepted keys = none changes the mode for
// the key lines after it, from merging into the record's map to building a new one.
constexpr int FIELD_COUNT = static_cast<int>(std::size(TEXT_FIELDS));

std::string set_twice(std::string_view name, int first_line) {
    return std::string(name) + " is set twice (first on line " + std::to_string(first_line) + ")";
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// What some editors put before the first line of a UTF-8 text.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// One object serves one text: restore_config loads the key map, sets line and calls read_line for
// each line in order, then calls finish once. messages is a reference and must outlive the object.
struct Restore {
    Restore(TextMessages& m, const ConfigRecord& record) : messages(m), work(record) {}

    TextMessages& messages;
    // Changed as lines are read, even when another line is wrong, so it is fit for use only after
    // finish has run without a failure.
    ConfigRecord work;
    int line = 0;
    // Counts wrong lines too, so that a text with nothing but faulty lines is not also reported as
    // empty.
    int statements = 0;
    bool failed = false;
    // The line that set each field, in the order of TEXT_FIELDS; 0 means not set yet, which works
    // because lines count from 1.
    int field_lines[FIELD_COUNT] = {};
    // The switches of single bits, applied over flags once every line is read.
    uint16_t bits_set = 0;
    uint16_t bits_clear = 0;
    // Also the mode switch: once it is not 0, key lines build a new map instead of merging.
    int no_keys_line = 0;
    int first_key_line = 0;
    // The key map as the lines so far leave it: the record's until keys = none.
    int binding_count = 0;
    KeyBinding bindings[MAX_BINDINGS] = {};
    int binding_lines[MAX_BINDINGS] = {}; // 0 for a binding the record had
    // Before keys = none: the line that changed each key, so that a key set twice is told.
    std::unordered_map<KeyCode, int> key_lines;

    // With 100 messages of a kind kept, the next one drops its text and only raises the count to
    // 101.
    void keep(std::vector<TextMessage>& kept, size_t& count, bool error, std::string text) {
        if (kept.size() < MESSAGES_KEPT)
            kept.push_back(TextMessage{line, error, std::move(text)});
        ++count;
    }
    void error(std::string text) {
        keep(messages.errors, messages.error_count, true, std::move(text));
        failed = true;
    }
    void warning(std::string text) {
        keep(messages.warnings, messages.warning_count, false, std::move(text));
    }

    void set_list(const TextField& field, std::string_view text) {
        std::string bytes;
        const std::string wrong = read_list(text, bytes);
        if (!wrong.empty()) {
            error(std::string(field.name) + ": " + wrong);
            return;
        }
        if (bytes.size() > EXTENSION_LIST_SIZE) {
            error(std::string(field.name) + ": the list has " + std::to_string(bytes.size()) +
                  " bytes; it holds 80, the NUL that ends it among them");
            return;
        }
        // Without a NUL this is npos, and the substr below then takes the whole list. Bytes after
        // the first NUL are not checked for odd characters.
        const size_t text_end = bytes.find('\0');
        if (bytes.size() == EXTENSION_LIST_SIZE && text_end == std::string::npos)
            warning(std::string(field.name) + ": no NUL ends the list; the editor may read " +
                    "past its 80 bytes");
        for (char c : std::string_view(bytes).substr(0, text_end))
            if (static_cast<uint8_t>(c) < 33 || static_cast<uint8_t>(c) > 126) {
                warning(std::string(field.name) + ": the list holds blanks or characters " +
                        "the menu does not take");
                break;
            }
        auto* target = reinterpret_cast<uint8_t*>(&work) + field.offset;
        // Clearing all 80 bytes first keeps the tail of a longer old list from showing behind a
        // shorter new one. The size check above keeps the copy inside the field.
        std::memset(target, 0, EXTENSION_LIST_SIZE);
        std::memcpy(target, bytes.data(), bytes.size());
    }

    // The choice goes into a mask and not into work.flags, because a flags line further down would
    // overwrite the whole word.
    void set_bit(const TextField& field, std::string_view value) {
        if (!same_words(value, "yes") && !same_words(value, "no")) {
            error(std::string(field.name) + ": " + quote(value) + " is not yes or no");
            return;
        }
        (same_words(value, "yes") ? bits_set : bits_clear) |= field.bit;
    }

    void set_word_field(const TextField& field, std::string_view value) {
        // Starts at 0, which is the value a size field stores for off, as no reader runs in that
        // case.
        uint16_t word = 0;
        std::string wrong;
        switch (field.kind) {
        case FieldKind::size:
            wrong = same_words(value, "off") ? "" : read_word(value, word);
            break;
        case FieldKind::boolean:
            wrong = read_switch(value, word);
            break;
        case FieldKind::colour:
            wrong = read_colour(value, word);
            break;
        default:
            wrong = read_word(value, word);
            break;
        }
        if (!wrong.empty()) {
            error(std::string(field.name) + ": " + wrong);
            return;
        }
        const std::string shown = std::string(field.name) + " " + excerpt(value);
        if (field.kind == FieldKind::boolean && word != 0 && word != 0xFFFF)
            warning(shown + ": the menus store yes as -1");
        if (field.kind == FieldKind::colour && word > 0x7F)
            warning(std::string(field.name) + " " + colour_number(word) +
                    ": the colour dialog never sets blink or a high byte");
        // The cast brings back the sign: 0xFFFF counts as -1 and is warned about, as is every word
        // from 0x8000 up.
        if (field.kind == FieldKind::number && static_cast<int16_t>(word) < 1)
            warning(shown + " is below 1: the menus never store it");
        set_word(work, field.offset, word);
    }

    void set_field(int index, std::string_view rest) {
        const TextField& field = TEXT_FIELDS[index];
        if (field_lines[index] != 0) {
            error(set_twice(field.name, field_lines[index]));
            return;
        }
        // Noted before the value is read, so a second line for the field is reported even if the
        // first one was wrong.
        field_lines[index] = line;
        // A list gets the rest of its line uncut, since a # inside the quotes is part of the text;
        // the other kinds lose their comment here.
        if (field.kind == FieldKind::list)
            set_list(field, rest);
        else if (field.kind == FieldKind::bit)
            set_bit(field, trim(before_comment(rest)));
        else
            set_word_field(field, trim(before_comment(rest)));
    }

    void set_no_keys(std::string_view rest) {
        if (!same_words(trim(before_comment(rest)), NO_KEYS_VALUE)) {
            error("keys takes only none, for an empty key map; bindings are key lines");
            return;
        }
        if (no_keys_line != 0) {
            error(set_twice(NO_KEYS_FIELD, no_keys_line));
            return;
        }
        if (first_key_line != 0)
            warning("keys = none undoes the key lines before it (the first on line " +
                    std::to_string(first_key_line) + ")");
        no_keys_line = line;
        // Drops the record's bindings and those of earlier key lines. The old entries stay in the
        // array but lie past the count, so nothing reads them.
        binding_count = 0;
    }

    // Closes the gaps in place and keeps the order: A B A C without A becomes B C. kept never runs
    // ahead of i, so no entry is overwritten before it has been looked at. A key that is not bound
    // changes nothing.
    void remove_bindings(KeyCode key) {
        int kept = 0;
        for (int i = 0; i < binding_count; ++i)
            if (bindings[i].key != key) {
                binding_lines[kept] = binding_lines[i];
                bindings[kept++] = bindings[i];
            }
        binding_count = kept;
    }

    // Before keys = none: the key's binding changes, or goes with none (or 0, as in the key map
    // dialog); every other binding stays.
    void merge_binding(std::string_view spec, KeyCode key, bool unbind, CommandNumber command) {
        // try_emplace leaves an existing entry alone, so at->second is the line that changed the
        // key first. Unbinding counts as a change too.
        const auto [at, first] = key_lines.try_emplace(key, line);
        if (!first) {
            error("key " + excerpt(spec) + " is set twice (first on line " +
                  std::to_string(at->second) + "); after keys = none a key may be bound twice");
            return;
        }
        int found = -1;
        for (int i = 0; i < binding_count && found < 0; ++i)
            if (bindings[i].key == key)
                found = i;
        if (unbind || found >= 0) {
            // Bound more than once, the key keeps one binding, where its first (which the menus
            // show) stood.
            remove_bindings(key);
            if (unbind)
                return;
            // found is still right after the removal, as no entry before it had this key. For A B
            // C B D and key B, found is 1 and A C D remains; D and then C move up, from the top so
            // that neither is lost, and B goes back to place 1. The removal freed at least one
            // place, so the limit needs no test.
            for (int i = binding_count; i > found; --i) {
                bindings[i] = bindings[i - 1];
                binding_lines[i] = binding_lines[i - 1];
            }
            bindings[found] = KeyBinding{key, command};
            binding_lines[found] = line;
            ++binding_count;
            return;
        }
        append_binding(key, command);
    }

    void append_binding(KeyCode key, CommandNumber command) {
        // Tested before the write, so a full map is left as it is and the line becomes an error.
        if (binding_count == MAX_BINDINGS) {
            error("more than 512 key bindings");
            return;
        }
        binding_lines[binding_count] = line;
        bindings[binding_count++] = KeyBinding{key, command};
    }

    void add_binding(std::string_view rest) {
        if (first_key_line == 0)
            first_key_line = line;
        const std::string_view content = before_comment(rest);
        // The last equals sign divides the line, so the key itself may be one: in "= = 5" the key
        // is = and the command 5.
        const size_t equals = content.rfind('=');
        const std::string_view spec =
            trim(content.substr(0, equals == std::string_view::npos ? 0 : equals));
        const std::string_view command_text =
            equals == std::string_view::npos ? "" : trim(content.substr(equals + 1));
        if (spec.empty() || command_text.empty()) {
            error("expected key KEY = COMMAND");
            return;
        }
        KeyCode key = 0;
        CommandNumber command = 0;
        const bool none = same_words(command_text, NO_KEYS_VALUE);
        // Key and command are both read before either is judged, so one line can report two
        // faults.
        const std::string wrong_key = read_key(spec, key);
        const std::string wrong_command = none ? "" : read_command(command_text, command);
        for (const std::string& wrong : {wrong_key, wrong_command})
            if (!wrong.empty())
                error(wrong);
        if (!wrong_key.empty() || !wrong_command.empty())
            return;

        const bool building = no_keys_line != 0;
        // While a map is being built, a command of 0 is stored like any other number, with a
        // warning, so that a dumped 0 comes back. Only none unbinds there.
        const bool unbind = none || (!building && command == 0);
        char name[PC_KEY_NAME_SIZE];
        if (!is_key_word(key))
            warning("key " + excerpt(spec) + ": not a key word; the keyboard never gives it");
        else if (!pc_word_name(static_cast<uint16_t>(key), name))
            warning("key " + excerpt(spec) + ": no key gives this word");
        if (!unbind && (command < 1 || command > COMMAND_COUNT))
            warning("command " + excerpt(command_text) +
                    " is none of 1 to 55: the key map dialog would unbind the key");
        if (!building) {
            merge_binding(spec, key, unbind, command);
            return;
        }
        if (none) {
            remove_bindings(key);
            return;
        }
        // A repeated key is allowed here and keeps its place in the order. binding_lines holds a
        // real line for each entry, since the map was empty when building began.
        for (int i = 0; i < binding_count; ++i)
            if (bindings[i].key == key) {
                warning("key " + excerpt(spec) + " is bound again (first on line " +
                        std::to_string(binding_lines[i]) + "): the menus show the first");
                break;
            }
        append_binding(key, command);
    }

    void read_line(std::string_view text) {
        text = trim(text);
        if (text.empty() || text[0] == '#')
            return;
        ++statements;
        // Comes after the test for comments, so a comment may have any length; the blanks that
        // trim removed do not count.
        if (text.size() > TEXT_LINE_LIMIT) {
            error("the line is longer than " + std::to_string(TEXT_LINE_LIMIT) +
                  " bytes; no configuration line is");
            return;
        }
        // The blank or tab after key is what tells a binding from a field whose name begins with
        // key, such as keys, which falls through to the name scan below.
        if (text.size() > 3 && text.starts_with("key") && (text[3] == ' ' || text[3] == '\t')) {
            add_binding(text.substr(3));
            return;
        }
        size_t name_end = 0;
        while (name_end < text.size() && is_name_char(text[name_end]))
            ++name_end;
        const std::string_view name = text.substr(0, name_end);
        const std::string_view rest = trim(text.substr(name_end));
        if (name.empty() || rest.empty() || rest[0] != '=') {
            error("expected field = value, or key KEY = COMMAND");
            return;
        }
        if (name == NO_KEYS_FIELD) {
            set_no_keys(rest.substr(1));
            return;
        }
        for (int i = 0; i < FIELD_COUNT; ++i)
            if (name == TEXT_FIELDS[i].name) {
                set_field(i, rest.substr(1));
                return;
            }
        error("unknown field " + quote(name));
    }

    void finish() {
        if (statements == 0) {
            line = 0;
            error("nothing to restore: the text has no field or key line");
        }
        if (failed)
            return;
        // Applied last, so the switches win over a flags line wherever it stood. With flags
        // 0x0102, bits_set 0x0001 and bits_clear 0x0002 the result is 0x0101.
        work.flags = static_cast<int16_t>((work.flags | bits_set) & ~bits_clear);
        work.binding_count = static_cast<int16_t>(binding_count);
        // The places past the last binding become zero, even when the text has no key line, so
        // nothing of a longer old map stays in the record.
        std::memset(work.bindings, 0, sizeof work.bindings);
        std::memcpy(work.bindings, bindings, sizeof(KeyBinding) * binding_count);
    }
};

} // namespace

bool restore_config(std::string_view text, ConfigRecord& record, TextMessages& messages) {
    // Two records and a key map's worth of bookkeeping: too much for a small stack.
    auto restore = std::make_unique<Restore>(messages, record);
    // A count outside 0 to MAX_BINDINGS is taken as an empty map, which keeps the copy below
    // within both arrays.
    restore->binding_count = record.binding_count >= 0 && record.binding_count <= MAX_BINDINGS
                                 ? record.binding_count
                                 : 0;
    std::memcpy(restore->bindings, record.bindings, sizeof(KeyBinding) * restore->binding_count);
    if (text.starts_with(BYTE_ORDER_MARK))
        text.remove_prefix(BYTE_ORDER_MARK.size());
    while (!text.empty()) {
        ++restore->line;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        restore->read_line(line);
        // Without a final newline the rest of the text goes at once and the loop ends; a newline
        // at the very end does not make an extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    restore->finish();
    if (restore->failed)
        return false;
    // The only write to the caller's record, made in one piece after every line has passed.
    record = restore->work;
    return true;
}
