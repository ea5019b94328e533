// Measured under Xvfb: xterm 379, kitty 0.26.5, rxvt-unicode 9.30, st 0.9, alacritty 0.11, VTE
// 0.70 (xfce4-terminal), konsole 22.12, mlterm 3.9, pterm 0.78, qterminal 1.2 and zutty 0.14, and
// GNU screen 4.9 and tmux 3.3a inside xterm, each with its default settings.
#include "terminal/terminal_identity.h"

#include <string_view>

namespace {

constexpr uint16_t XTERM = 41;
constexpr uint16_t MLTERM = 24;
constexpr uint16_t RXVT_UNICODE = 85;
constexpr uint16_t VT220 = 1;                 // konsole and kitty answer as a VT220
constexpr uint16_t KONSOLE_VERSION = 115;     // the version konsole has always answered
constexpr uint16_t XTERM_DIRECT_COLOUR = 282; // the patch that brought 24-bit colour
constexpr uint16_t GNU_SCREEN = 83;
constexpr uint16_t TMUX = 84;
constexpr uint16_t PUTTY_VERSION = 136; // PuTTY answers 0 and this, whatever its release
constexpr uint16_t ZUTTY = 64;          // answers as a VT520; modifyOtherKeys 1 of its own
constexpr int ZUTTY_MODIFY_OTHER_KEYS = 1;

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

bool is_screen(const char* term) {
    std::string_view t = term != nullptr ? term : "";
    return t == "screen" || t.substr(0, 7) == "screen." || t.substr(0, 7) == "screen-";
}

} // namespace

TerminalAbilities terminal_abilities(const TerminalIdentity& identity, const char* term) {
    TerminalAbilities abilities{.direct_colour = false,
                                .palette_256 = false,
                                .putty_keys = false,
                                .modify_other_keys_own = -1,
                                .double_width_lines = false,
                                .wheel_setup = MOUSE_ON,
                                .wheel_undo = MOUSE_OFF,
                                .cursor_colour_undo = CURSOR_COLOUR_RESET};
    if (!identity.answered) {
        if (is_st(term)) // its wheel sends Ctrl+E and Ctrl+Y unless mouse reports are on
            abilities.cursor_colour_undo = ST_CURSOR_COLOUR_RESET;
        if (is_screen(term)) // mouse reports would make it hold a lone ESC back
            abilities.wheel_setup = abilities.wheel_undo = "";
        return abilities;
    }
    switch (identity.kind) {
    case XTERM:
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
        break;
    case GNU_SCREEN:
        // While mouse reports are on it holds a lone ESC until the next byte comes, so that Esc
        // and a key become Alt and the key: the wheel is left as the outer terminal has it. Its
        // colours are what its outer terminal's type says, which only TERM can tell.
        abilities.wheel_setup = abilities.wheel_undo = "";
        break;
    case ZUTTY:
        abilities.modify_other_keys_own = ZUTTY_MODIFY_OTHER_KEYS;
        break;
    case TMUX: // passes 256 colours on as far as the outer terminal takes them
        abilities.palette_256 = true;
        break;
    case 0: // alacritty answers 0 with its version; so may others
        if (identity.version == PUTTY_VERSION) {
            abilities.direct_colour = true;
            abilities.putty_keys = true;
            break;
        }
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

ColourDepth answered_depth(ColourDepth by_type, const TerminalAbilities& abilities) {
    const bool colours = by_type == ColourDepth::ansi16 || by_type == ColourDepth::ansi256;
    if (abilities.direct_colour && colours)
        return ColourDepth::direct;
    if (abilities.palette_256 && by_type == ColourDepth::ansi16)
        return ColourDepth::ansi256;
    return by_type;
}

std::string modify_other_keys_undo(int answered_mode, const TerminalAbilities& abilities) {
    int mode = answered_mode >= 0 ? answered_mode : abilities.modify_other_keys_own;
    if (mode < 0)
        return "\x1b[>4m";
    return "\x1b[>4;" + std::to_string(mode) + "m";
}
