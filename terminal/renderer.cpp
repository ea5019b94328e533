// Frames to bytes. Cursor moves are CUP or steps from where the cursor is, whichever is shorter;
// a short run of unchanged cells in the current colours is written again instead of jumping over
// it. Runs of blanks are
// erased (EL, ECH, ED) where the terminal erases in their colour and that is shorter.
#include "terminal/renderer.h"

#include <algorithm>

#include "terminal/cp437.h"

namespace {

constexpr int UNKNOWN_COLOURS = -2;

using Line = ShownCell[MAX_TEXT_COLUMNS];

// What the terminal must show at the top left: the PC's cells where they fit, the terminal's
// own blanks elsewhere.
struct Target {
    int rows; // the tracked part: the terminal, at most the largest PC screen
    int columns;
    bool beyond; // the terminal has cells outside the tracked part
    Line cells[MAX_TEXT_ROWS];
};

bool same(const ShownCell& a, const ShownCell& b) {
    return a.attribute == b.attribute &&
           (a.glyph == b.glyph || (cp437_blank(a.glyph) && cp437_blank(b.glyph)));
}

// Whether an erase can make a blank in these colours: the terminal's own always (erased under
// plain colours), a PC attribute only where the terminal erases in the current background and
// that background is a colour, not reverse video.
bool erasable(int attribute, const RenderOptions& options) {
    if (attribute == TERMINAL_COLOURS)
        return true;
    return options.bce && (options.depth != ColourDepth::none || (attribute & 0x70) == 0);
}

std::string number(int value) {
    return std::to_string(value);
}

// CUU, CUD, CUB or CUF: n steps in the direction of the final byte.
std::string steps(int count, char final) {
    return count == 1 ? std::string("\x1b[") + final : "\x1b[" + number(count) + final;
}

// Along the destination row, from one column to another: CR to the first column, the cells
// between again in the current colours, or a step sequence.
std::string along(int from, int to, const Line& line, int attribute, bool utf8) {
    if (from == to)
        return "";
    if (to == 0)
        return "\r";
    if (to < from)
        return steps(from - to, 'D');
    std::string move = steps(to - from, 'C');
    std::string again;
    for (int c = from; c < to && again.size() <= move.size(); ++c) {
        if (line[c].attribute != attribute)
            return move;
        append_glyph(again, line[c].glyph, utf8);
    }
    return again.size() <= move.size() ? again : move;
}

// The shortest way from a cursor (row -1 when unknown) to a cell of line: CUP, or from a known
// cursor up or down and then along the row.
std::string move_bytes(int cursor_row, int cursor_column, int attribute, const Line& line, int row,
                       int column, bool utf8) {
    std::string absolute = column == 0 ? (row == 0 ? "\x1b[H" : "\x1b[" + number(row + 1) + "H")
                                       : "\x1b[" + number(row + 1) + ";" + number(column + 1) + "H";
    if (cursor_row < 0 || cursor_column < 0)
        return absolute;
    std::string relative = cursor_row == row  ? ""
                           : cursor_row < row ? steps(row - cursor_row, 'B')
                                              : steps(cursor_row - row, 'A');
    relative += along(cursor_column, column, line, attribute, utf8);
    return relative.size() < absolute.size() ? relative : absolute;
}

// One frame's drawing: the renderer, the options and the output.
struct Painter {
    Renderer& r;
    const RenderOptions& options;
    std::string& out;
};

void move_to(Painter& p, const Line& line, int row, int column) {
    p.out += move_bytes(p.r.cursor_row, p.r.cursor_column, p.r.attribute, line, row, column,
                        p.options.utf8);
    p.r.cursor_row = row;
    p.r.cursor_column = column;
}

void set_colours(Painter& p, int attribute) {
    if (p.r.attribute == attribute)
        return;
    if (attribute == TERMINAL_COLOURS)
        p.out += "\x1b[m";
    else
        p.out += "\x1b[" + sgr_parameters(static_cast<uint8_t>(attribute), p.options.depth) + "m";
    p.r.attribute = attribute;
}

// Cells from column up to end, in the current colours; the cursor follows them.
void write_cells(Painter& p, const Target& t, int row, int column, int end) {
    for (int c = column; c < end; ++c) {
        append_glyph(p.out, t.cells[row][c].glyph, p.options.utf8);
        p.r.shown[row][c] = t.cells[row][c];
    }
    p.r.cursor_column = end;
    if (end >= p.r.terminal_columns) // the terminal may wrap or stay: unknown
        p.r.cursor_row = p.r.cursor_column = -1;
}

int first_change(const Renderer& r, const Target& t, int row, int column) {
    while (column < t.columns && same(r.shown[row][column], t.cells[row][column]))
        ++column;
    return column;
}

// A changed blank at the cursor, its colours set: erased or written with the blanks after it in
// the same colours, whichever is shorter counting the move to the next change. Returns the
// column after the blanks it took care of.
int draw_blanks(Painter& p, const Target& t, int row, int column) {
    const Line& line = t.cells[row];
    const ShownCell& cell = line[column];
    int end = column;
    int last = column;
    while (end < t.columns && cp437_blank(line[end].glyph) &&
           line[end].attribute == cell.attribute) {
        if (!same(p.r.shown[row][end], line[end]))
            last = end;
        ++end;
    }
    // EL may clear to the end of the terminal's row only where that is all the same blank.
    bool to_line_end = end == t.columns && (!t.beyond || cell.attribute == TERMINAL_COLOURS);
    int count = last - column + 1;
    std::string erase = to_line_end  ? "\x1b[K"
                        : count == 1 ? "\x1b[X"
                                     : "\x1b[" + number(count) + "X";
    size_t erase_cost = erase.size();
    size_t write_cost = static_cast<size_t>(count);
    int next = first_change(p.r, t, row, last + 1);
    if (next < t.columns) {
        const Renderer& r = p.r;
        write_cost +=
            move_bytes(row, last + 1, r.attribute, line, row, next, p.options.utf8).size();
        erase_cost += move_bytes(row, column, r.attribute, line, row, next, p.options.utf8).size();
    }
    if (erase_cost >= write_cost) {
        write_cells(p, t, row, column, last + 1);
        return last + 1;
    }
    p.out += erase;
    int erased = to_line_end ? t.columns : last + 1;
    for (int c = column; c < erased; ++c)
        p.r.shown[row][c] = line[c];
    return erased;
}

// The first cell, in reading order, of the blanks in one colour that fill the terminal to its
// end; t.rows * t.columns when there are none.
int trailing_blanks(const Target& t, int& attribute) {
    int end = t.rows * t.columns;
    if (end == 0)
        return 0;
    attribute = t.beyond ? TERMINAL_COLOURS : t.cells[t.rows - 1][t.columns - 1].attribute;
    int start = end;
    while (start > 0) {
        const ShownCell& cell = t.cells[(start - 1) / t.columns][(start - 1) % t.columns];
        if (!cp437_blank(cell.glyph) || cell.attribute != attribute)
            break;
        --start;
    }
    return start;
}

// Brings the tracked part of the terminal to the target.
void draw(Painter& p, const Target& t) {
    int last_changed_row = -1;
    for (int row = 0; row < t.rows; ++row)
        if (first_change(p.r, t, row, 0) < t.columns)
            last_changed_row = row;
    int fill_attribute = 0;
    int fill = trailing_blanks(t, fill_attribute);
    if (!erasable(fill_attribute, p.options))
        fill = t.rows * t.columns;
    for (int row = 0; row <= last_changed_row; ++row) {
        const Line& line = t.cells[row];
        for (int column = first_change(p.r, t, row, 0); column < t.columns;
             column = first_change(p.r, t, row, column)) {
            const ShownCell& cell = line[column];
            if (row * t.columns + column >= fill && row < last_changed_row) {
                // Changes on more than one row, all of them inside the blanks at the end: ED.
                move_to(p, line, row, column);
                set_colours(p, fill_attribute);
                p.out += "\x1b[J";
                for (int i = row * t.columns + column; i < t.rows * t.columns; ++i)
                    p.r.shown[i / t.columns][i % t.columns] =
                        ShownCell{' ', static_cast<int16_t>(fill_attribute)};
                return;
            }
            move_to(p, line, row, column);
            set_colours(p, cell.attribute);
            if (cp437_blank(cell.glyph) && erasable(cell.attribute, p.options)) {
                column = draw_blanks(p, t, row, column);
            } else {
                write_cells(p, t, row, column, column + 1);
                ++column;
            }
        }
    }
}

// A clear screen in the given colours, then the target.
void repaint_with(Painter& p, const Target& t, int attribute) {
    Renderer& r = p.r;
    r.attribute = UNKNOWN_COLOURS;
    r.cursor_row = r.cursor_column = -1; // ED leaves it where it was, and that is unknown
    set_colours(p, attribute);
    p.out += "\x1b[2J";
    for (auto& line : r.shown)
        for (ShownCell& cell : line)
            cell = ShownCell{' ', static_cast<int16_t>(attribute)};
    draw(p, t);
}

// The terminal's state is unknown: a clear screen in the colours that leave the least to draw,
// the terminal's own or those of the most common blanks. Only the terminal's own where it
// reaches beyond the tracked part, which must stay in them.
void repaint(Painter& p, const Target& t) {
    int candidates[3] = {TERMINAL_COLOURS, TERMINAL_COLOURS, TERMINAL_COLOURS};
    if (!t.beyond) {
        int counts[256] = {};
        for (int row = 0; row < t.rows; ++row)
            for (int column = 0; column < t.columns; ++column) {
                const ShownCell& cell = t.cells[row][column];
                if (cp437_blank(cell.glyph) && cell.attribute != TERMINAL_COLOURS &&
                    erasable(cell.attribute, p.options))
                    ++counts[cell.attribute];
            }
        for (int k = 1; k < 3; ++k) {
            int* most = std::max_element(counts, counts + 256);
            if (*most > 0) {
                candidates[k] = static_cast<int>(most - counts);
                *most = 0;
            }
        }
    }
    Renderer best = p.r;
    std::string best_bytes;
    for (int k = 0; k < 3 && (k == 0 || candidates[k] != TERMINAL_COLOURS); ++k) {
        Renderer trial = p.r;
        std::string bytes;
        Painter trial_painter{trial, p.options, bytes};
        repaint_with(trial_painter, t, candidates[k]);
        if (k == 0 || bytes.size() < best_bytes.size()) {
            best = trial;
            best_bytes = std::move(bytes);
        }
    }
    p.r = best;
    p.out += best_bytes;
}

// The shape of the PC cursor: scan lines from the top half make a block, else an underline.
int cursor_style(const VideoAdapter& video) {
    constexpr int BLINKING_BLOCK = 1;
    constexpr int BLINKING_UNDERLINE = 3;
    return (video.cursor_start & 0x1F) < 4 ? BLINKING_BLOCK : BLINKING_UNDERLINE;
}

void place_cursor(Painter& p, const Target& t, const VideoAdapter& video, int rows, int columns) {
    Renderer& r = p.r;
    bool visible = (video.cursor_start & 0x20) == 0 && video.cursor_row < rows &&
                   video.cursor_column < columns;
    if (!visible) {
        if (r.cursor_visible != 0)
            p.out += "\x1b[?25l";
        r.cursor_visible = 0;
        return;
    }
    move_to(p, t.cells[video.cursor_row], video.cursor_row, video.cursor_column);
    int style = cursor_style(video);
    if (p.options.cursor_styles && r.cursor_style != style) {
        p.out += "\x1b[" + number(style) + " q";
        r.cursor_style = style;
    }
    if (r.cursor_visible != 1)
        p.out += "\x1b[?25h";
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
    Target t;
    t.rows = std::min(terminal_rows, MAX_TEXT_ROWS);
    t.columns = std::min(terminal_columns, MAX_TEXT_COLUMNS);
    t.beyond = terminal_rows > t.rows || terminal_columns > t.columns;
    int rows = std::min<int>(video.rows, terminal_rows);
    int columns = std::min<int>(video.columns, terminal_columns);
    for (int row = 0; row < t.rows; ++row)
        for (int column = 0; column < t.columns; ++column)
            t.cells[row][column] =
                row < rows && column < columns
                    ? ShownCell{video.cells[row][column].glyph, video.cells[row][column].attribute}
                    : ShownCell{' ', TERMINAL_COLOURS};
    Painter p{r, options, out};
    if (!r.valid || r.terminal_rows != terminal_rows || r.terminal_columns != terminal_columns) {
        r.valid = true;
        r.terminal_rows = terminal_rows;
        r.terminal_columns = terminal_columns;
        repaint(p, t);
    } else {
        draw(p, t);
    }
    place_cursor(p, t, video, rows, columns);
    if (!r.bell_known) {
        r.bell_known = true;
        r.bell_count = video.bell_count;
    } else if (r.bell_count != video.bell_count) {
        out += '\a';
        r.bell_count = video.bell_count;
    }
}
