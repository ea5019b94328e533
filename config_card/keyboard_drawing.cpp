// Keys as rectangles with their name in the top left corner and the command's label below it.
// Every text has its length set: whatever monospace font the reader has, it takes exactly the
// room it was measured for, so that no label leaves its key.
#include "config_card/keyboard_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "config_card/html_text.h"

namespace {

constexpr int QUARTER = KEY_UNIT / PC_KEY_QUARTERS;
constexpr double INSET = 2;   // between a key's place and its drawn outline
constexpr double PADDING = 2; // between the outline and the text
constexpr double CORNER = 4;

// Font sizes and the monospace advance; the ascent and descent are the font's extent around the
// baseline, as a PDF reader measures the box of a word.
constexpr double NAME_SIZE = 6.5;
constexpr double LABEL_SIZE = 9;
constexpr double NOTE_SIZE = 6.5;
constexpr double CAPTION_SIZE = 9;
constexpr double ADVANCE = 0.6;
constexpr double ASCENT = 0.93;
constexpr double DESCENT = 0.24;
constexpr double LINE = 11;      // label lines, baseline to baseline
constexpr double LABEL_TOP = 10; // from the outline's top to the top of the first label line
constexpr double SQUEEZE = 0.78; // the narrowest a line may be squeezed to
constexpr double NOTE_RISE = 2;  // the footnote's number stands this much above the baseline

// Below the keyboard: the keypad with NumLock on, and the footnotes left of it.
constexpr double BELOW = PC_KEYBOARD_HEIGHT * QUARTER + 24;
constexpr double INSET_TOP = BELOW + 16;
constexpr double NOTES_WIDTH = 860;
constexpr double NOTE_LINE = 12;
constexpr int NOTE_COLUMNS = 3;
// The strip at the bottom holds the markers and nothing else.
constexpr double MARK_BASELINE = DRAWING_HEIGHT - 6;
constexpr double MARK_SIZE = 8;

struct Box {
    double x, y, width, height;
};

Box outline(const PcKeyPlace& place, double top) {
    return Box{place.x * QUARTER + INSET, top + place.y * QUARTER + INSET,
               place.width * QUARTER - 2 * INSET, place.height * QUARTER - 2 * INSET};
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// A text of one line at (x, baseline), no wider than width: its length set to what it measures
// in the font, or to width where that is less.
void put_text(std::string& out, const char* cls, double x, double baseline, double size,
              std::string_view text, double width) {
    const double length = std::min(line_chars(text) * ADVANCE * size, width);
    out += "<text class=\"" + std::string(cls) + "\" x=\"" + number(x) + "\" y=\"" +
           number(baseline) + "\" font-size=\"" + number(size) + "\" textLength=\"" +
           number(length) + "\" lengthAdjust=\"spacingAndGlyphs\">" + html_escape(text) + "</text>";
}

std::string key_name(int key) {
    std::string_view name = PC_KEY_NAMES[key];
    constexpr std::string_view KEYPAD = "keypad ";
    if (name.substr(0, KEYPAD.size()) == KEYPAD)
        name.remove_prefix(KEYPAD.size());
    return std::string(name);
}

struct Drawing {
    std::string svg;
    std::vector<const char*> notes; // the labels cut short, by footnote number from 1
};

int note_number(std::vector<const char*>& notes, const char* label) {
    for (size_t i = 0; i < notes.size(); ++i)
        if (std::strcmp(notes[i], label) == 0)
            return static_cast<int>(i) + 1;
    notes.push_back(label);
    return static_cast<int>(notes.size());
}

void put_label(Drawing& drawing, const Box& box, const char* label) {
    drawing.svg += key_label_svg(box.x, box.y, box.width, box.height, label, drawing.notes);
}

// One key: its outline, its name, and the label of the command it runs, if any.
void put_key(Drawing& drawing, const ConfigRecord& record, const KeyLayers& layers, int layer,
             int key, double top) {
    const Box box = outline(PC_KEY_PLACES[key], top);
    const int binding = layers.binding[layer][key];
    const char* cls = PC_KEY_WORDS[key][layer] == 0 ? "key dead"
                      : binding >= 0                ? "key bound"
                                                    : "key free";
    drawing.svg += "<g class=\"" + std::string(cls) + "\"><rect x=\"" + number(box.x) + "\" y=\"" +
                   number(box.y) + "\" width=\"" + number(box.width) + "\" height=\"" +
                   number(box.height) + "\" rx=\"" + number(CORNER) + "\"/>";
    put_text(drawing.svg, "name", box.x + PADDING, box.y + PADDING + ASCENT * NAME_SIZE, NAME_SIZE,
             key_name(key), box.width - 2 * PADDING);
    if (binding >= 0)
        put_label(drawing, box, COMMAND_LABELS[record.bindings[binding].command]);
    drawing.svg += "</g>";
}

void put_silent_key(Drawing& drawing, const PcSilentKey& key, int layer, double top, bool locked) {
    const Box box = outline(key.place, top);
    const bool held = locked || (key.mods != 0 && key.mods == CARD_LAYER_MODS[layer]);
    drawing.svg += std::string("<g class=\"key ") + (held ? "held" : "silent") + "\"><rect x=\"" +
                   number(box.x) + "\" y=\"" + number(box.y) + "\" width=\"" + number(box.width) +
                   "\" height=\"" + number(box.height) + "\" rx=\"" + number(CORNER) + "\"/>";
    put_text(drawing.svg, "name", box.x + PADDING, box.y + PADDING + ASCENT * NAME_SIZE, NAME_SIZE,
             key.name, box.width - 2 * PADDING);
    drawing.svg += "</g>";
}

void put_notes(Drawing& drawing) {
    const double column_width = NOTES_WIDTH / NOTE_COLUMNS;
    const int rows = static_cast<int>((MARK_BASELINE - MARK_SIZE - BELOW) / NOTE_LINE) - 1;
    for (size_t i = 0; i < drawing.notes.size(); ++i) {
        const double x = static_cast<double>(i / static_cast<size_t>(rows)) * column_width;
        const double baseline = BELOW + ASCENT * CAPTION_SIZE +
                                static_cast<double>(i % static_cast<size_t>(rows)) * NOTE_LINE;
        put_text(drawing.svg, "note", x, baseline, CAPTION_SIZE,
                 std::to_string(i + 1) + " " + drawing.notes[i], column_width - 8);
    }
}

} // namespace

std::string key_label_svg(double left, double top, double box_width, double box_height,
                          const char* label, std::vector<const char*>& notes) {
    const LabelRoom room =
        key_label_room(static_cast<int>(box_width), static_cast<int>(box_height));
    const FittedLabel fitted = fit_label(label, room, 0);
    std::string note;
    if (fitted.cut)
        note = std::to_string(note_number(notes, label));
    // The cut label leaves room for the number: fit it again with that room taken.
    const int note_chars = static_cast<int>(std::ceil(note.size() * NOTE_SIZE / LABEL_SIZE + 0.2));
    const FittedLabel shown = fitted.cut ? fit_label(label, room, note_chars) : fitted;
    const double x = left + PADDING;
    const double width = box_width - 2 * PADDING;
    std::string svg;
    double baseline = top + LABEL_TOP + ASCENT * LABEL_SIZE;
    for (size_t i = 0; i < shown.lines.size(); ++i, baseline += LINE) {
        const bool last = i + 1 == shown.lines.size();
        const double note_width = last && !note.empty() ? note.size() * ADVANCE * NOTE_SIZE : 0;
        put_text(svg, "label", x, baseline, LABEL_SIZE, shown.lines[i], width - note_width);
        if (last && !note.empty()) {
            const double line_width =
                std::min(line_chars(shown.lines[i]) * ADVANCE * LABEL_SIZE, width - note_width);
            put_text(svg, "note-mark", x + line_width, baseline - NOTE_RISE, NOTE_SIZE, note,
                     note_width);
        }
    }
    return svg;
}

LabelRoom key_label_room(int width, int height) {
    const double text_width = width - 2 * PADDING;
    const double advance = ADVANCE * LABEL_SIZE;
    const double first_line = (ASCENT + DESCENT) * LABEL_SIZE;
    const int lines =
        static_cast<int>(std::floor((height - 1 - LABEL_TOP - first_line) / LINE)) + 1;
    return LabelRoom{static_cast<int>(text_width / advance),
                     static_cast<int>(text_width / (advance * SQUEEZE)), std::max(lines, 0)};
}

std::string keyboard_svg(const ConfigRecord& record, const KeyLayers& layers, int layer) {
    Drawing drawing;
    drawing.svg = "<svg class=\"keyboard\" viewBox=\"0 0 " + std::to_string(DRAWING_WIDTH) + " " +
                  std::to_string(DRAWING_HEIGHT) + "\" role=\"img\" aria-label=\"" +
                  CARD_LAYER_NAMES[layer] + " keys\">";
    for (int key = 0; key < PC_KEY_COUNT; ++key)
        if (!pc_key_numlock_on(static_cast<PcKey>(key)))
            put_key(drawing, record, layers, layer, key, 0);
    for (const PcSilentKey& key : PC_SILENT_KEYS)
        put_silent_key(drawing, key, layer, 0, false);

    // The keypad once more as NumLock on, shifted down below the keyboard.
    const PcKeyPlace& corner = PC_KEY_PLACES[static_cast<int>(PcKey::kp_7_numlock_on)];
    const double keypad_top = INSET_TOP - (corner.y - PC_KEY_QUARTERS) * QUARTER;
    const double keypad_left = corner.x * QUARTER;
    put_text(drawing.svg, "caption", keypad_left + INSET, BELOW + ASCENT * CAPTION_SIZE - 2,
             CAPTION_SIZE, "Keypad with NumLock on", DRAWING_WIDTH - keypad_left);
    for (int key = 0; key < PC_KEY_COUNT; ++key) {
        const auto k = static_cast<PcKey>(key);
        if (pc_key_numlock_on(k) || k == PcKey::kp_slash || k == PcKey::kp_star ||
            k == PcKey::kp_minus || k == PcKey::kp_plus || k == PcKey::kp_enter)
            put_key(drawing, record, layers, layer, key, keypad_top);
    }
    for (const PcSilentKey& key : PC_SILENT_KEYS)
        if (std::strcmp(key.name, "Num Lock") == 0)
            put_silent_key(drawing, key, layer, keypad_top, true);
    put_notes(drawing);

    // Markers for whoever measures the drawing on paper: invisible text at known places, two
    // sizes on one baseline to tell the font's ascent, and one far to the right to tell the scale.
    const auto mark = [&](const char* text, int x, double size) {
        drawing.svg += "<text class=\"mark\" fill=\"transparent\" x=\"" + std::to_string(x) +
                       "\" y=\"" + number(MARK_BASELINE) + "\" font-size=\"" + number(size) +
                       "\">" + text + "</text>";
    };
    mark("M0", 0, MARK_SIZE);
    mark("M1", 40, 2 * MARK_SIZE);
    mark("M2", DRAWING_WIDTH - 40, MARK_SIZE);
    drawing.svg += "</svg>";
    return drawing.svg;
}
