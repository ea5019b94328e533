// What the terminal says it is (its answer to the secondary device attributes request, CSI > c)
// and what the terminals measured under Xvfb do with it: 24-bit colour, double-width lines, the
// mouse wheel in the alternate screen, the cursor colour. Unknown terminals get the safe choice.
#pragma once

#include <cstdint>

struct TerminalIdentity {
    bool answered;    // a secondary attributes reply came
    uint16_t kind;    // its first number: 41 xterm, 65 VTE, 24 mlterm, 85 rxvt-unicode...
    uint16_t version; // its second
};

struct TerminalAbilities {
    bool direct_colour;      // takes 24-bit colour whatever TERM and COLORTERM say
    bool double_width_lines; // draws DECDWL lines double width
    // The wheel in the alternate screen: the setup that keeps it from sending arrow keys (its
    // alternate scroll off, or mouse reports the decoder drops) and its undo; "" for a terminal
    // whose wheel sends nothing there.
    const char* wheel_setup;
    const char* wheel_undo;
    const char* cursor_colour_undo; // gives the terminal's own cursor colour back
    bool repeat = false;            // repeats the last glyph (REP), as xterm and kitty do
};

// term may be null: it only tells st, which sends no answer, from the rest.
TerminalAbilities terminal_abilities(const TerminalIdentity& identity, const char* term);
