// PC attributes as terminal colours: decided once from TERM and COLORTERM, applied at the edge.
#pragma once

#include <cstdint>
#include <string>

enum class ColourDepth : uint8_t {
    none,   // no colour: bright as bold, a lit background as reverse video
    ansi8,  // eight colours; bright foregrounds as bold (the Linux console among them)
    ansi16, // the bright foregrounds of aixterm (90 to 97)
};

struct TerminalKind {
    ColourDepth depth;
    bool linux_console; // its own limits: no cursor styles, no keypad application mode
    bool cursor_styles; // understands DECSCUSR
    bool bce;           // erases (EL, ECH, ED) in the current background colour
};

// term and colorterm may be null (unset).
TerminalKind terminal_kind(const char* term, const char* colorterm);

// The SGR parameters of an attribute, e.g. "0;34;47" for blue on light grey.
std::string sgr_parameters(uint8_t attribute, ColourDepth depth);
