// Frames to bytes. Cursor moves are CUP or CUF, whichever is shorter; a short run of unchanged
// cells in the current colours is written again instead of jumping over it.
#include "terminal/renderer.h"

#include <algorithm>

#include "terminal/cp437.h"

namespace {

bool same(const Cell& a, const Cell& b) {
    return a.glyph == b.glyph && a.attribute == b.attribute;
}

size_t glyph_size(uint8_t glyph, bool utf8) {
    std::string bytes;
    append_glyph(bytes, glyph, utf8);
    return bytes.size();
}

std::string cursor_move(const Renderer& r, int row, int column) {
    if (r.cursor_row == row && r.cursor_column >= 0 && r.cursor_column < column) {
        int distance = column - r.cursor_column;
        return distance == 1 ? "\x1b[C" : "\x1b[" + std::to_string(distance) + "C";
    }
    if (column == 0)
        return row == 0 ? "\x1b[H" : "\x1b[" + std::to_string(row + 1) + "H";
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// Brings the terminal's cursor to a cell: a move, or the unchanged cells before it again.
void move_to_cell(Renderer& r, const VideoAdapter& video, int row, int column,
                  const RenderOptions& options, std::string& out) {
    if (r.cursor_row == row && r.cursor_column == column)
        return;
    std::string move = cursor_move(r, row, column);
    if (r.cursor_row == row && r.cursor_column >= 0 && r.cursor_column < column) {
        size_t cost = 0;
        bool plain = true;
        for (int c = r.cursor_column; c < column && plain; ++c) {
            plain = video.cells[row][c].attribute == r.attribute;
            cost += glyph_size(video.cells[row][c].glyph, options.utf8);
        }
        if (plain && cost <= move.size()) {
            for (int c = r.cursor_column; c < column; ++c)
                append_glyph(out, video.cells[row][c].glyph, options.utf8);
            r.cursor_column = column;
            return;
        }
    }
    out += move;
    r.cursor_row = row;
    r.cursor_column = column;
}

void set_colours(Renderer& r, uint8_t attribute, ColourDepth depth, std::string& out) {
    if (r.attribute == attribute)
        return;
    out += "\x1b[" + sgr_parameters(attribute, depth) + "m";
    r.attribute = attribute;
}

// The shape of the PC cursor: scan lines from the top half make a block, else an underline.
int cursor_style(const VideoAdapter& video) {
    constexpr int BLINKING_BLOCK = 1;
    constexpr int BLINKING_UNDERLINE = 3;
    return (video.cursor_start & 0x1F) < 4 ? BLINKING_BLOCK : BLINKING_UNDERLINE;
}

void place_cursor(Renderer& r, const VideoAdapter& video, int rows, int columns,
                  const RenderOptions& options, std::string& out) {
    bool visible = (video.cursor_start & 0x20) == 0 && video.cursor_row < rows &&
                   video.cursor_column < columns;
    if (!visible) {
        if (r.cursor_visible != 0)
            out += "\x1b[?25l";
        r.cursor_visible = 0;
        return;
    }
    move_to_cell(r, video, video.cursor_row, video.cursor_column, options, out);
    int style = cursor_style(video);
    if (options.cursor_styles && r.cursor_style != style) {
        out += "\x1b[" + std::to_string(style) + " q";
        r.cursor_style = style;
    }
    if (r.cursor_visible != 1)
        out += "\x1b[?25h";
    r.cursor_visible = 1;
}

} // namespace

void append_glyph(std::string& out, uint8_t glyph, bool utf8) {
    if (glyph == 255 || !utf8) // 255 is a blank on the PC
        out += glyph == 255 ? ' ' : CP437_ASCII[glyph];
    else
        append_utf8(out, CP437_CODEPOINTS[glyph]);
}

void renderer_invalidate(Renderer& renderer) {
    renderer.valid = false;
    renderer.cursor_visible = -1;
    renderer.cursor_style = -1;
}

void render_frame(Renderer& r, const VideoAdapter& video, int terminal_rows, int terminal_columns,
                  const RenderOptions& options, std::string& out) {
    bool repaint = false;
    if (!r.valid || r.rows != video.rows || r.columns != video.columns ||
        r.terminal_rows != terminal_rows || r.terminal_columns != terminal_columns ||
        r.mode_count != video.mode_count) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        r.valid = true;
        r.rows = video.rows;
        r.columns = video.columns;
        r.terminal_rows = terminal_rows;
        r.terminal_columns = terminal_columns;
        r.mode_count = video.mode_count;
        r.cursor_row = 0;
        r.cursor_column = 0;
        r.attribute = -1;
        repaint = true;
    }
    int rows = std::min<int>(video.rows, terminal_rows);
    int columns = std::min<int>(video.columns, terminal_columns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Cell& cell = video.cells[row][column];
            if (!repaint && same(r.shown[row][column], cell))
                continue;
            move_to_cell(r, video, row, column, options, out);
            set_colours(r, cell.attribute, options.depth, out);
            append_glyph(out, cell.glyph, options.utf8);
            r.shown[row][column] = cell;
            r.cursor_column = column + 1;
            if (r.cursor_column >= terminal_columns) // the terminal may wrap or stay: unknown
                r.cursor_row = r.cursor_column = -1;
        }
    }
    place_cursor(r, video, rows, columns, options, out);
    if (!r.bell_known) {
        r.bell_known = true;
        r.bell_count = video.bell_count;
    } else if (r.bell_count != video.bell_count) {
        out += '\a';
        r.bell_count = video.bell_count;
    }
}
