// What the terminal says it is (its answer to the secondary device attributes request, CSI > c)
// and what the terminals measured under Xvfb do with it: 24-bit colour, double-width lines, the
// mouse wheel in the alternate screen, the cursor colour. Unknown terminals get the safe choice.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/colours.h"

struct TerminalIdentity {
    bool answered;    // a secondary attributes reply came
    uint16_t kind;    // its first number: 41 xterm, 65 VTE, 24 mlterm, 85 rxvt-unicode...
    uint16_t version; // its second
};

struct TerminalAbilities {
    bool direct_colour; // takes 24-bit colour whatever TERM and COLORTERM say
    bool palette_256;   // takes the 256-colour palette whatever TERM says
    bool putty_keys;    // sends PuTTY's keys (see DecoderOptions)
    // Its own modifyOtherKeys mode where it answers no query of it and takes CSI > 4 m for 0
    // rather than for its own; -1 where CSI > 4 m gives its own back.
    int modify_other_keys_own;
    bool double_width_lines; // draws DECDWL lines double width
    // The wheel in the alternate screen: the setup that keeps it from sending arrow keys (its
    // alternate scroll off, or mouse reports the decoder drops) and its undo; "" for a terminal
    // whose wheel sends nothing there.
    const char* wheel_setup;
    const char* wheel_undo;
    const char* cursor_colour_undo; // gives the terminal's own cursor colour back
};

// term may be null: it only tells st and GNU screen, where no answer came, from the rest.
TerminalAbilities terminal_abilities(const TerminalIdentity& identity, const char* term);

// The colour form to draw in: the one TERM and COLORTERM gave (by_type), raised to what the
// terminal's answer says it takes.
ColourDepth answered_depth(ColourDepth by_type, const TerminalAbilities& abilities);

// What gives the terminal its own modifyOtherKeys mode back: the mode it answered (-1: none came),
// else the one it is known to have, else CSI > 4 m, which resets it to its own.
std::string modify_other_keys_undo(int answered_mode, const TerminalAbilities& abilities);
