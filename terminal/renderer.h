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
    bool utf8;          // code page 437 glyphs as UTF-8; else ASCII stand-ins
    bool cursor_styles; // the terminal takes DECSCUSR shapes
};

struct Renderer {
    bool valid; // false: what the terminal shows is unknown, the next frame repaints all
    int16_t rows;
    int16_t columns;
    int terminal_rows;
    int terminal_columns;
    Cell shown[MAX_TEXT_ROWS][MAX_TEXT_COLUMNS];
    int cursor_row; // the terminal's cursor, -1 when unknown
    int cursor_column;
    int attribute;      // the attribute of the terminal's current colours, -1 when unknown
    int cursor_visible; // -1 unknown, 0 hidden, 1 shown
    int cursor_style;   // the DECSCUSR shape last sent, -1 none
    bool bell_known;
    uint32_t bell_count;
    uint32_t mode_count;
};

// Forgets what the terminal shows: the next frame starts with a clear screen.
void renderer_invalidate(Renderer& renderer);

// Appends to out the bytes that make a terminal of the given size show the adapter: the part of
// the screen that fits, at the top left, then the cursor, then the bell when it rang.
void render_frame(Renderer& renderer, const VideoAdapter& video, int terminal_rows,
                  int terminal_columns, const RenderOptions& options, std::string& out);

// One cell's glyph as the terminal draws it.
void append_glyph(std::string& out, uint8_t glyph, bool utf8);
