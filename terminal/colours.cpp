// Attribute bits: foreground 0-3, background 4-6, blink 7. PC colour order is black, blue,
// green, cyan, red, magenta, brown, light grey; ANSI swaps red and blue.
#include "terminal/colours.h"

#include <string_view>

#include "platform/video.h"
#include "terminal/decimal.h"

namespace {

constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Entries 16 to 255 of the 256-colour palette, which every such terminal has alike (0 to 15 are
// the terminal's own): a 6x6x6 cube, then 24 greys.
constexpr uint32_t palette_256(int index) {
    if (index >= 232) {
        uint32_t grey = static_cast<uint32_t>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    constexpr uint32_t LEVELS[6] = {0, 95, 135, 175, 215, 255};
    int i = index - 16;
    return LEVELS[i / 36] << 16 | LEVELS[i / 6 % 6] << 8 | LEVELS[i % 6];
}

constexpr int squared_distance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

constexpr int nearest_256(uint32_t rgb) {
    int best = 16;
    for (int index = 17; index < 256; ++index)
        if (squared_distance(palette_256(index), rgb) < squared_distance(palette_256(best), rgb))
            best = index;
    return best;
}

struct Table256 {
    int index[16];
};

constexpr Table256 make_table_256() {
    Table256 table{};
    for (int colour = 0; colour < 16; ++colour)
        table.index[colour] = nearest_256(VGA_PALETTE[colour]);
    return table;
}

constexpr Table256 PC_TO_256 = make_table_256();
static_assert(PC_TO_256.index[6] == 130, "brown is 175,95,0");
static_assert(PC_TO_256.index[7] == 248, "light grey is grey 168");

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Erasing in the current background colour: what their terminal types declare (tmux does it
// though its type does not say so). GNU screen leaves it off by default and kitty asks programs
// not to rely on it; the old xterm types without it are taken at their word.
bool erases_in_background(std::string_view t) {
    constexpr std::string_view WITHOUT[] = {"xterm-kitty", "xterm-color", "xterm-r6", "xterm-mono"};
    for (std::string_view name : WITHOUT)
        if (t == name)
            return false;
    constexpr std::string_view WITH[] = {"xterm", "tmux",    "linux",  "rxvt",  "alacritty",
                                         "foot",  "wezterm", "vte",    "gnome", "konsole",
                                         "st-",   "putty",   "mintty", "iterm", "urxvt"};
    for (std::string_view prefix : WITH)
        if (starts_with(t, prefix))
            return true;
    return t == "st";
}

// Terminal types whose terminals all take 24-bit colour, whatever COLORTERM says.
bool direct_colour_type(std::string_view t) {
    constexpr std::string_view PREFIXES[] = {"xterm-kitty", "alacritty", "foot",  "wezterm",
                                             "ghostty",     "st-",       "mlterm"};
    for (std::string_view prefix : PREFIXES)
        if (starts_with(t, prefix))
            return true;
    return t == "st" || contains(t, "direct");
}

} // namespace

TerminalKind terminal_kind(const char* term, const char* colorterm) {
    std::string_view t = term != nullptr ? term : "";
    std::string_view ct = colorterm != nullptr ? colorterm : "";
    TerminalKind kind{ColourDepth::ansi8, false, false, erases_in_background(t)};
    if (t == "linux" || starts_with(t, "linux-")) {
        kind.linux_console = true;
        return kind;
    }
    constexpr std::string_view MODERN[] = {
        "xterm", "screen",  "tmux",  "rxvt", "kitty", "foot",   "alacritty", "wezterm", "ghostty",
        "st-",   "konsole", "gnome", "vte",  "putty", "mintty", "iterm",     "mlterm"};
    for (std::string_view prefix : MODERN)
        if (starts_with(t, prefix))
            kind = TerminalKind{ColourDepth::ansi16, false, true, kind.bce};
    if (!ct.empty())
        kind.depth = ColourDepth::ansi16;
    if (contains(t, "256color"))
        kind.depth = ColourDepth::ansi256;
    if (ct == "truecolor" || ct == "24bit" || direct_colour_type(t))
        kind.depth = ColourDepth::direct;
    if (starts_with(t, "vt") || contains(t, "-mono") || (t.size() > 2 && t.ends_with("-m")))
        kind.depth = ColourDepth::none;
    return kind;
}

ColourDepth palette_depth(ColourDepth detected, const char* palette) {
    bool terminal = palette != nullptr && std::string_view(palette) == "terminal";
    return terminal && detected > ColourDepth::ansi16 ? ColourDepth::ansi16 : detected;
}

uint32_t pc_rgb(int colour) {
    return VGA_PALETTE[colour & 0x0F];
}

namespace {

// SGR parameters built in place: no allocation. Where the background begins is kept, so that
// more than MAX_SGR_PARAMETERS go out as two sequences.
constexpr int MAX_SGR_PARAMETERS = 10;

struct Parameters {
    char text[64];
    size_t size = 0;
    int fields = 0;
    size_t background = 0; // where the background's parameters begin; 0: none
    int before_background = 0;
    void mark_background() {
        background = size;
        before_background = fields;
    }
    void number(unsigned value) {
        ++fields;
        if (size > 0)
            text[size++] = ';';
        size += write_decimal(text + size, value);
    }
};

// What an attribute looks like at a depth, setting by setting.
struct Look {
    int foreground; // a colour index of the depth's own, or -1 for none
    int background;
    bool bold;
    bool reverse;
    bool blink;
};

Look look_of(uint8_t attribute, ColourDepth depth) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    Look look{-1, -1, false, false, (attribute & 0x80) != 0};
    switch (depth) {
    case ColourDepth::none:
        look.bold = foreground >= 8;
        look.reverse = background != 0;
        break;
    case ColourDepth::ansi8:
        look.bold = foreground >= 8;
        look.foreground = foreground & 7;
        look.background = background;
        break;
    default:
        look.foreground = foreground;
        look.background = background;
        break;
    }
    return look;
}

void add_colour(Parameters& p, bool foreground, int colour, ColourDepth depth) {
    int selector = foreground ? 38 : 48;
    if (!foreground)
        p.mark_background();
    if (depth == ColourDepth::ansi256) {
        p.number(static_cast<unsigned>(selector));
        p.number(5);
        p.number(static_cast<unsigned>(PC_TO_256.index[colour]));
    } else if (depth == ColourDepth::direct) {
        p.number(static_cast<unsigned>(selector));
        p.number(2);
        uint32_t rgb = VGA_PALETTE[colour];
        for (int shift = 16; shift >= 0; shift -= 8)
            p.number((rgb >> shift) & 0xFF);
    } else if (foreground) {
        bool bright = colour >= 8 && depth == ColourDepth::ansi16;
        p.number(static_cast<unsigned>((bright ? 90 : 30) + PC_TO_ANSI[colour & 7]));
    } else {
        p.number(static_cast<unsigned>(40 + PC_TO_ANSI[colour]));
    }
}

// Every setting of the look that differs from the terminal's own, as after a reset.
void add_look(Parameters& p, const Look& look, ColourDepth depth) {
    if (look.bold)
        p.number(1);
    if (look.foreground >= 0)
        add_colour(p, true, look.foreground, depth);
    if (look.reverse)
        p.number(7);
    if (look.background >= 0)
        add_colour(p, false, look.background, depth);
    if (look.blink)
        p.number(5);
}

// A reset, then the whole look.
Parameters reset_then(const Look& look, ColourDepth depth) {
    Parameters all;
    all.number(0);
    add_look(all, look, depth);
    return all;
}

// The settings that change from one look to the other; false where one would have to be set off
// alone and the depth gives no sure way to.
bool add_changes(Parameters& p, const Look& from, const Look& to, ColourDepth depth) {
    bool modern = depth == ColourDepth::ansi16 || depth == ColourDepth::ansi256 ||
                  depth == ColourDepth::direct;
    if (!modern &&
        ((from.bold && !to.bold) || (from.reverse && !to.reverse) || (from.blink && !to.blink)))
        return false;
    if (to.bold && !from.bold)
        p.number(1);
    if (to.foreground != from.foreground)
        add_colour(p, true, to.foreground, depth);
    if (to.reverse && !from.reverse)
        p.number(7);
    if (to.background != from.background)
        add_colour(p, false, to.background, depth);
    if (to.blink != from.blink)
        p.number(to.blink ? 5 : 25);
    return true;
}

// Two sequences, the second from the background on, where one would hold too many parameters.
bool split(const Parameters& p) {
    return p.fields > MAX_SGR_PARAMETERS && p.background > 0 && p.before_background > 0;
}

size_t sequence_size(const Parameters& p) {
    return p.size + (split(p) ? 5 : 3);
}

void append_sequence(std::string& out, const Parameters& p) {
    out += "\x1b[";
    if (split(p)) {
        out.append(p.text, p.background);
        out += "m\x1b[";
        out.append(p.text + p.background + 1, p.size - p.background - 1);
    } else {
        out.append(p.text, p.size);
    }
    out += 'm';
}

} // namespace

void append_sgr_change(std::string& out, int before, uint8_t attribute, ColourDepth depth) {
    Look to = look_of(attribute, depth);
    if (before == SGR_TERMINAL_COLOURS) {
        Parameters set;
        add_look(set, to, depth);
        if (set.size > 0)
            append_sequence(out, set);
        return;
    }
    const Parameters all = reset_then(to, depth);
    if (before < 0 || before > 0xFF) {
        append_sequence(out, all);
        return;
    }
    Parameters changes;
    if (!add_changes(changes, look_of(static_cast<uint8_t>(before), depth), to, depth) ||
        sequence_size(changes) >= sequence_size(all)) {
        append_sequence(out, all);
        return;
    }
    if (changes.size > 0)
        append_sequence(out, changes);
}

std::string sgr_parameters(uint8_t attribute, ColourDepth depth) {
    const Parameters all = reset_then(look_of(attribute, depth), depth);
    return std::string(all.text, all.size);
}

std::string sgr_sequence(uint8_t attribute, ColourDepth depth) {
    std::string out;
    append_sgr_change(out, SGR_UNKNOWN, attribute, depth);
    return out;
}
