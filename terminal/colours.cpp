// Attribute bits: foreground 0-3, background 4-6, blink 7. PC colour order is black, blue,
// green, cyan, red, magenta, brown, light grey; ANSI swaps red and blue.
#include "terminal/colours.h"

#include <string_view>

namespace {

constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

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

} // namespace

TerminalKind terminal_kind(const char* term, const char* colorterm) {
    std::string_view t = term != nullptr ? term : "";
    TerminalKind kind{ColourDepth::ansi8, false, false, erases_in_background(t)};
    if (t == "linux" || starts_with(t, "linux-")) {
        kind.linux_console = true;
        return kind;
    }
    constexpr std::string_view MODERN[] = {
        "xterm",   "screen", "tmux",    "rxvt",  "kitty", "foot",  "alacritty", "wezterm",
        "ghostty", "st-",    "konsole", "gnome", "vte",   "putty", "mintty",    "iterm"};
    for (std::string_view prefix : MODERN)
        if (starts_with(t, prefix))
            kind = TerminalKind{ColourDepth::ansi16, false, true, kind.bce};
    if (contains(t, "256color") || contains(t, "direct") ||
        (colorterm != nullptr && *colorterm != '\0'))
        kind.depth = ColourDepth::ansi16;
    if (starts_with(t, "vt") || contains(t, "-mono") || (t.size() > 2 && t.ends_with("-m")))
        kind.depth = ColourDepth::none;
    return kind;
}

std::string sgr_parameters(uint8_t attribute, ColourDepth depth) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    bool blink = (attribute & 0x80) != 0;
    std::string out = "0";
    if (depth == ColourDepth::none) {
        if (foreground >= 8)
            out += ";1";
        if (background != 0)
            out += ";7";
    } else {
        bool bright = foreground >= 8;
        if (bright && depth == ColourDepth::ansi8)
            out += ";1";
        out += ';';
        out += std::to_string((bright && depth == ColourDepth::ansi16 ? 90 : 30) +
                              PC_TO_ANSI[foreground & 7]);
        out += ';';
        out += std::to_string(40 + PC_TO_ANSI[background]);
    }
    if (blink)
        out += ";5";
    return out;
}
