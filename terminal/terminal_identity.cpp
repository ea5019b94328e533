// Measured under Xvfb: xterm 379, kitty 0.26.5, rxvt-unicode 9.30, st 0.9, alacritty 0.11, VTE
// 0.70 (xfce4-terminal), konsole 22.12 and mlterm 3.9, each with its default settings.
#include "terminal/terminal_identity.h"

#include <string_view>

namespace {

constexpr uint16_t XTERM = 41;
constexpr uint16_t MLTERM = 24;
constexpr uint16_t RXVT_UNICODE = 85;
constexpr uint16_t VT220 = 1;                 // konsole and kitty answer as a VT220
constexpr uint16_t KONSOLE_VERSION = 115;     // the version konsole has always answered
constexpr uint16_t KITTY_VERSION = 4000;      // the version kitty answers, whatever its own
constexpr uint16_t XTERM_DIRECT_COLOUR = 282; // the patch that brought 24-bit colour

// Alternate scroll off, and back as it was: xterm saves and restores it (its default is off),
// konsole and alacritty have it on by default and answer no query.
constexpr const char* SCROLL_OFF_SAVED = "\x1b[?1007s\x1b[?1007l";
constexpr const char* SCROLL_RESTORED = "\x1b[?1007r";
constexpr const char* SCROLL_OFF = "\x1b[?1007l";
constexpr const char* SCROLL_ON = "\x1b[?1007h";
// Mouse button reports in the SGR form: the wheel comes as reports, which the decoder drops.
constexpr const char* MOUSE_ON = "\x1b[?1000h\x1b[?1006h";
constexpr const char* MOUSE_OFF = "\x1b[?1006l\x1b[?1000l";
constexpr const char* CURSOR_COLOUR_RESET = "\x1b]112\x1b\\";
// st ignores OSC 112 but resets its cursor colour (entry 256 of its colours) with OSC 104.
constexpr const char* ST_CURSOR_COLOUR_RESET = "\x1b]104;256\x1b\\";

bool is_st(const char* term) {
    std::string_view t = term != nullptr ? term : "";
    return t == "st" || t.substr(0, 3) == "st-";
}

} // namespace

TerminalAbilities terminal_abilities(const TerminalIdentity& identity, const char* term) {
    TerminalAbilities abilities{false, false, MOUSE_ON, MOUSE_OFF, CURSOR_COLOUR_RESET};
    if (!identity.answered) {
        if (is_st(term)) // its wheel sends Ctrl+E and Ctrl+Y unless mouse reports are on
            abilities.cursor_colour_undo = ST_CURSOR_COLOUR_RESET;
        return abilities;
    }
    switch (identity.kind) {
    case XTERM:
        abilities.repeat = true;
        abilities.direct_colour = identity.version >= XTERM_DIRECT_COLOUR;
        abilities.double_width_lines = true;
        abilities.wheel_setup = SCROLL_OFF_SAVED;
        abilities.wheel_undo = SCROLL_RESTORED;
        break;
    case MLTERM:
        abilities.direct_colour = true;
        abilities.double_width_lines = true;
        abilities.wheel_setup = abilities.wheel_undo = "";
        break;
    case RXVT_UNICODE: // no alternate scroll; 24-bit colour only in some builds
        abilities.wheel_setup = abilities.wheel_undo = "";
        break;
    case VT220:
        if (identity.version == KONSOLE_VERSION) {
            abilities.direct_colour = true;
            abilities.double_width_lines = true;
            abilities.wheel_setup = SCROLL_OFF;
            abilities.wheel_undo = SCROLL_ON;
        }
        abilities.repeat = identity.version == KITTY_VERSION;
        break;
    case 0: // alacritty answers 0 with its version; so may others
        if (identity.version >= 1000) {
            abilities.wheel_setup = SCROLL_OFF;
            abilities.wheel_undo = SCROLL_ON;
        }
        break;
    default: // VTE, kitty, tmux and the rest: alternate scroll stays on, or cannot be told
        break;
    }
    return abilities;
}
