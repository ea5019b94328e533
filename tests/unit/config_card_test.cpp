// The key reference card: which key runs what in which layer, labels fitted to their keys, and
// hostile bytes from the file kept from the page. The browser's view of it is
// tests/e2e/card_test.sh.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "config_card/card.h"
#include "config_card/html_text.h"
#include "config_card/key_layers.h"
#include "config_card/keyboard_drawing.h"
#include "config_card/label_fit.h"

namespace {

int key_index(PcKey key) {
    return static_cast<int>(key);
}

ConfigRecord record_with(std::vector<KeyBinding> bindings) {
    ConfigRecord record;
    std::memcpy(&record, &DEFAULT_CONFIG, sizeof record);
    record.binding_count = static_cast<int16_t>(bindings.size());
    for (size_t i = 0; i < bindings.size(); ++i)
        record.bindings[i] = bindings[i];
    return record;
}

// The command a key runs in a layer, 0 for none.
int runs(const ConfigRecord& record, const KeyLayers& layers, int layer, PcKey key) {
    const int i = layers.binding[layer][key_index(key)];
    return i < 0 ? 0 : record.bindings[i].command;
}

TEST(CardKeyLayers, EveryKeyRunsWhatItsWordIsBoundTo) {
    const ConfigRecord record = record_with({
        {0x4B00, 1}, // Left: also Shift+Left, the keypad's Left, Shift+keypad 4
        {0x4737, 6}, // keypad 7 with NumLock on
        {static_cast<int16_t>(0x8400), 9}, // Ctrl+PgUp, stored sign-extended
        {0x3920, 54},                      // Space gives one word with every modifier
        {0x3B00, 0},                       // no command
        {0x3C00, 56},                      // none of the 55
        {0x3D00, 13},
        {0x3D00, 14}, // bound twice: the first counts
    });
    const KeyLayers layers = key_layers(record);
    struct Case {
        int layer;
        PcKey key;
        int command;
    };
    const Case cases[] = {
        {0, PcKey::gray_left, 1},
        {1, PcKey::gray_left, 1},
        {0, PcKey::kp_left_numlock_off, 1},
        {1, PcKey::kp_4_numlock_on, 1},
        {2, PcKey::gray_left, 0},
        {0, PcKey::kp_7_numlock_on, 6},
        {0, PcKey::kp_home_numlock_off, 0},
        {1, PcKey::kp_home_numlock_off, 6},
        {2, PcKey::gray_pgup, 9},
        {2, PcKey::kp_pgup_numlock_off, 9},
        {0, PcKey::space, 54},
        {3, PcKey::space, 54},
        {0, PcKey::f1, 0},
        {0, PcKey::f2, 0},
        {0, PcKey::f3, 13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runs(record, layers, c.layer, c.key), c.command)
            << PC_KEY_NAMES[key_index(c.key)] << " in layer " << CARD_LAYER_NAMES[c.layer];
    for (bool used : layers.used)
        EXPECT_TRUE(used);

    EXPECT_EQ(binding_note(record, 0), BindingNote::shown);
    EXPECT_EQ(binding_note(record, 4), BindingNote::no_command);
    EXPECT_EQ(binding_note(record, 5), BindingNote::no_command);
    EXPECT_EQ(binding_note(record, 6), BindingNote::shown);
    EXPECT_EQ(binding_note(record, 7), BindingNote::bound_again);
}

TEST(CardKeyLayers, OnlyTheLayersABindingNeedsAreUsed) {
    const KeyLayers defaults = key_layers(DEFAULT_CONFIG);
    EXPECT_TRUE(defaults.used[0]);
    EXPECT_TRUE(defaults.used[1]); // Shift+Left gives the word of Left
    EXPECT_TRUE(defaults.used[2]);
    EXPECT_FALSE(defaults.used[3]);

    // Words no key gives, codes that are no key word, a binding outside the map's count: none
    // of them is on a key.
    ConfigRecord record = record_with({{static_cast<int16_t>(0x8D00), 5}, {0x12345678, 6}});
    record.bindings[2] = KeyBinding{0x1E61, 7};
    const KeyLayers layers = key_layers(record);
    for (bool used : layers.used)
        EXPECT_FALSE(used);
    EXPECT_EQ(binding_note(record, 0), BindingNote::no_key);
    EXPECT_EQ(binding_note(record, 1), BindingNote::not_a_word);
    record.binding_count = -3; // a damaged count
    EXPECT_FALSE(key_layers(record).used[0]);
}

TEST(CardLabels, FitWholeWordsOrAreCutForAFootnote) {
    struct Case {
        const char* label;
        LabelRoom room;
        int note_chars;
        std::vector<std::string> lines;
        bool cut;
    };
    const Case cases[] = {
        {"start of line", {7, 9, 3}, 1, {"start", "of line"}, false},
        {"transpose chars", {7, 9, 3}, 1, {"transpose", "chars"}, false},      // squeezed
        {"transpose chars", {7, 8, 3}, 1, {"transpos", "e char\u2026"}, true}, // broken
        {"toggle insert mode", {7, 9, 2}, 1, {"toggle", "insert\u2026"}, true},
        {"toggle insert mode", {7, 9, 2}, 3, {"toggle", "inser\u2026"}, true},
        {"insert <CR>", {20, 24, 1}, 1, {"insert <CR>"}, false},
        {"help", {7, 9, 0}, 1, {}, true},
    };
    for (const Case& c : cases) {
        const FittedLabel fitted = fit_label(c.label, c.room, c.note_chars);
        EXPECT_EQ(fitted.lines, c.lines) << c.label;
        EXPECT_EQ(fitted.cut, c.cut) << c.label;
    }
}

// However the keys are shaped, every line of every command fits the room of the key it is on.
TEST(CardLabels, EveryCommandFitsEveryKeyOfTheKeyboard) {
    for (const PcKeyPlace& place : PC_KEY_PLACES) {
        const LabelRoom room = key_label_room(place.width * KEY_UNIT / PC_KEY_QUARTERS - 4,
                                              place.height * KEY_UNIT / PC_KEY_QUARTERS - 4);
        ASSERT_GE(room.lines, 3);
        for (int command = 1; command <= COMMAND_COUNT; ++command) {
            const FittedLabel fitted = fit_label(COMMAND_LABELS[command], room, 2);
            EXPECT_LE(static_cast<int>(fitted.lines.size()), room.lines);
            for (const std::string& line : fitted.lines)
                EXPECT_LE(line_chars(line), room.squeezed_chars) << COMMAND_LABELS[command];
        }
    }
}

// A label cut short ends in an ellipsis and its footnote's number, within the key; a label cut
// again keeps its number, the next one takes the next.
TEST(CardLabels, ACutLabelTakesAFootnoteNumberInsideItsKey) {
    std::vector<const char*> notes;
    const std::string first = key_label_svg(10, 0, 30, 44, "transpose chars", notes);
    const std::string again = key_label_svg(50, 0, 30, 44, "transpose chars", notes);
    const std::string other = key_label_svg(90, 0, 30, 44, "previous error", notes);
    const std::string whole = key_label_svg(0, 0, 44, 44, "previous error", notes);
    EXPECT_NE(first.find(">char\u2026</text>"), std::string::npos) << first;
    EXPECT_NE(first.find("class=\"note-mark\""), std::string::npos) << first;
    EXPECT_NE(first.find(">1</text>"), std::string::npos) << first;
    EXPECT_NE(again.find(">1</text>"), std::string::npos) << again;
    EXPECT_NE(other.find(">2</text>"), std::string::npos) << other;
    EXPECT_EQ(whole.find("note-mark"), std::string::npos) << whole;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_STREQ(notes[1], "previous error");

    // Every text's start plus its set length stays within the outline less its padding.
    const std::string texts[] = {first, again, other};
    for (int i = 0; i < 3; ++i) {
        const double right = 10 + 40 * i + 30 - 2;
        for (size_t at = texts[i].find("<text"); at != std::string::npos;
             at = texts[i].find("<text", at + 1)) {
            const double x = std::stod(texts[i].substr(texts[i].find("x=\"", at) + 3));
            const double length =
                std::stod(texts[i].substr(texts[i].find("textLength=\"", at) + 12));
            EXPECT_LE(x + length, right + 1e-9) << texts[i];
        }
    }
}

TEST(CardText, NamesShowWhatIsSafeAndEscapeTheRest) {
    struct Case {
        std::string name;
        std::string html;
    };
    const Case cases[] = {
        {"/home/a/KOB.CFG", "/home/a/KOB.CFG"},
        {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},      // UTF-8 as it is
        {"a\\x41", "a\\\\x41"},              // a backslash is no escape
        {"\x1B[31m\n", "\\x1B[31m\\x0A"},    // controls
        {"\xFF\xC3", "\\xFF\\xC3"},          // malformed, cut off
        {"\xC0\xAF", "\\xC0\\xAF"},          // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"}, // a surrogate
        {"\xC2\x85", "\\xC2\\x85"},          // C1
        {"\xE2\x80\xAE"
         "gpj.exe",
         "\\xE2\\x80\\xAEgpj.exe"},                   // a direction override
        {"\xEF\xBF\xBE", "\\xEF\\xBF\\xBE"},          // a noncharacter
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(html_name(c.name), c.html) << c.html;
    const uint8_t list[] = {'E', 'X', '<', 0x01, 0xFF, '\\', '&', 0, 'Z'};
    EXPECT_EQ(html_list(list, sizeof list), "EX&lt;\\x01\\xFF\\\\&amp;");
    const uint8_t full[3] = {'A', 'B', 'C'}; // no NUL: all of it, and no further
    EXPECT_EQ(html_list(full, sizeof full), "ABC");
}

// Every byte a list or a name can hold, and the page still holds no markup but its own, no
// control and nothing but UTF-8.
TEST(CardPage, HostileBytesStayText) {
    ConfigRecord record = record_with({{0x4B00, 1}});
    uint8_t* lists = reinterpret_cast<uint8_t*>(record.binary_exts);
    for (int i = 0; i < 4 * EXTENSION_LIST_SIZE; ++i)
        lists[i] = static_cast<uint8_t>(i % 255 + 1); // no NUL in any of the four
    std::string name;
    for (int b = 1; b < 256; ++b)
        name += static_cast<char>(b);
    const std::string page = card_html(record, name, "</footer><script>");

    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("</footer><"), std::string::npos);
    size_t tags = 0;
    for (size_t at = page.find("<title>"); at != std::string::npos;
         at = page.find("<title>", at + 1))
        ++tags;
    EXPECT_EQ(tags, 1u);
    for (size_t i = 0; i < page.size(); ++i) {
        const auto b = static_cast<uint8_t>(page[i]);
        ASSERT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "byte " << int{b} << " at " << i;
    }
    // Well-formed UTF-8 throughout: the only characters beyond ASCII are the page's own.
    for (size_t i = 0; i < page.size(); ++i) {
        if (static_cast<uint8_t>(page[i]) >= 0x80) {
            ASSERT_EQ(page.compare(i, 3, "\u2026"), 0) << "at " << i;
            i += 2;
        }
    }
}

} // namespace
