// PC attributes as terminal colours: the depth is decided once, from TERM and COLORTERM and then
// from what the terminal says it is, and applied at the edge.
#pragma once

#include <cstdint>
#include <string>

enum class ColourDepth : uint8_t {
    none,    // no colour: bright as bold, a lit background as reverse video
    ansi8,   // eight colours; bright foregrounds as bold (the Linux console among them)
    ansi16,  // the bright foregrounds of aixterm (90 to 97): the terminal's own palette
    ansi256, // the PC's colours as the nearest entries of the 256-colour cube and grey ramp
    direct,  // the PC's colours exactly, as 24-bit colour
};

struct TerminalKind {
    ColourDepth depth;
    bool linux_console; // its own limits: no cursor styles, no keypad application mode
    bool cursor_styles; // understands DECSCUSR
    bool bce;           // erases (EL, ECH, ED) in the current background colour
};

// term and colorterm may be null (unset).
TerminalKind terminal_kind(const char* term, const char* colorterm);

// The depth after the user's palette setting (KOBCFG_PALETTE, may be null): "terminal" keeps the
// terminal's own sixteen colours instead of the PC's.
ColourDepth palette_depth(ColourDepth detected, const char* palette);

// The SGR parameters of an attribute, e.g. "0;34;47" for blue on light grey.
std::string sgr_parameters(uint8_t attribute, ColourDepth depth);
// The SGR sequence that sets an attribute: two where its parameters are more than ten, which
// some terminals (mlterm) take at most, dropping a longer sequence whole.
std::string sgr_sequence(uint8_t attribute, ColourDepth depth);

// The colours of the terminal before an SGR: a PC attribute, the terminal's own after a reset,
// or unknown.
constexpr int SGR_TERMINAL_COLOURS = -1;
constexpr int SGR_UNKNOWN = -2;

// Appends the SGR sequence that takes the terminal from the colours before (a PC attribute or
// one of the two above) to an attribute: only the parameters that change where that is shorter
// than all of them after a reset, nothing where the terminal shows both alike. Setting something
// off alone (22, 25) only where the depth implies a terminal of this century. Allocates nothing.
void append_sgr_change(std::string& out, int before, uint8_t attribute, ColourDepth depth);

// The PC's colour of a colour number 0 to 15 as the VGA shows it, 0xRRGGBB.
uint32_t pc_rgb(int colour);
