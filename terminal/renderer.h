// The emulated screen on the terminal. The renderer keeps a copy of what the terminal shows and
// turns a frame into the bytes that bring it up to date: only changed cells, with few cursor
// moves and colour changes. Pure: the frame in, bytes out.
#pragma once

#include <cstdint>
#include <string>

#include "platform/video.h"
#include "terminal/colours.h"

struct RenderOptions {
    ColourDepth depth;
    bool utf8;                       // code page 437 glyphs as UTF-8; else ASCII stand-ins
    bool cursor_styles;              // the terminal takes DECSCUSR shapes
    bool bce;                        // the terminal erases in the current background colour
    bool cursor_colour = false;      // the terminal takes a cursor colour (OSC 12)
    bool double_width_lines = false; // the terminal draws DECDWL lines
    bool repeat = false;             // the terminal repeats the last glyph (REP, CSI n b)
};

// The colours of the notice that the terminal is too small: bright white on red.
constexpr uint8_t NOTICE_ATTRIBUTE = 0x4F;

// The attribute of a cell the program does not cover: a blank in the terminal's own colours.
constexpr int16_t TERMINAL_COLOURS = -1;

// A cell as the terminal shows it, in two bytes: a PC glyph and attribute, or a blank in the
// terminal's own colours, held as glyph 0 in attribute 0. Glyph 0 draws as a space, so a PC cell
// of glyph 0 is held as a space: glyph 0 is the terminal's own blank and nothing else.
struct ShownCell {
    uint8_t glyph;
    uint8_t colours; // the PC attribute; see attribute()

    // A PC attribute, or TERMINAL_COLOURS.
    constexpr int attribute() const { return glyph == 0 ? TERMINAL_COLOURS : colours; }
};

// A PC cell, or with TERMINAL_COLOURS a blank in the terminal's own colours.
constexpr ShownCell shown_cell(uint8_t glyph, int attribute) {
    if (attribute == TERMINAL_COLOURS)
        return ShownCell{0, 0};
    return ShownCell{glyph == 0 ? static_cast<uint8_t>(' ') : glyph,
                     static_cast<uint8_t>(attribute)};
}

// The small fields first and the cells last, so that a screen of few rows keeps to few pages.
struct Renderer {
    bool valid; // false: what the terminal shows is unknown, the next frame repaints all
    int terminal_rows;
    int terminal_columns;
    int cursor_row; // the terminal's cursor, -1 when unknown
    int cursor_column;
    int attribute;      // the current colours: a PC attribute, TERMINAL_COLOURS, or -2 unknown
    int cursor_visible; // -1 unknown, 0 hidden, 1 shown
    int cursor_style;   // the DECSCUSR shape last sent, -1 none
    int cursor_colour;  // the cursor colour last sent as 0xRRGGBB, -1 none or unknown
    int double_lines;   // the tracked rows are double width: -1 unknown, 0 no, 1 yes
    bool bell_known;
    uint32_t bell_count;
    bool notice_shown;
    int rows_looked; // how many rows the last frame compared with what the terminal shows
    // The adapter as the last frame saw it: the screen's size and each row's change count.
    int video_rows;
    int video_columns;
    uint32_t row_changes[MAX_TEXT_ROWS];
    // The top left of the terminal; every cell beyond it is a blank in the terminal's colours.
    ShownCell shown[MAX_TEXT_ROWS][MAX_TEXT_COLUMNS];
};

// Forgets what the terminal shows: the next frame clears the screen and draws it all.
void renderer_invalidate(Renderer& renderer);

// Appends to out the bytes that make a terminal of the given size show the adapter: the part of
// the screen that fits, at the top left, blanks in the terminal's own colours around it, then
// the cursor, then one BEL for each beep since the last frame. A mode switch is a change of cells
// like any other. Where the terminal draws double-width lines, the 40-column mode is drawn double
// width when it fits so. When anything drawn (a character or the cursor) falls outside the
// terminal, its last row says so in NOTICE_ATTRIBUTE. The cursor takes the foreground colour of
// its cell. Other ways of drawing a frame are tried in the room out has beyond its bytes: reserve
// it once (two bytes a cell), and a frame allocates nothing unless it and a trial need more.
void render_frame(Renderer& renderer, const VideoAdapter& video, int terminal_rows,
                  int terminal_columns, const RenderOptions& options, std::string& out);

// One cell's glyph as the terminal draws it.
void append_glyph(std::string& out, uint8_t glyph, bool utf8);
