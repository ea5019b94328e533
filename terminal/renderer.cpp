// Frames to bytes. Cursor moves are CUP or steps from where the cursor is (LF down and BS left
// where they are shorter, CR first where the row is begun again), whichever is shorter; a short
// run of unchanged cells in the current colours is written again instead of jumping over it.
// Runs of blanks are erased (EL, ECH, ED) where the terminal erases in their colour and that is
// shorter, and where many rows become blanks of one colour a single erase of them all is tried.
// Colour changes carry only what changes, and where a frame's colours would go back to those set
// before, their changes are tried first. Only the rows that the adapter says have changed since
// the last frame are looked at, and a frame allocates nothing once the output has its room.
#include "terminal/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "terminal/cp437.h"
#include "terminal/decimal.h"

namespace {

constexpr int UNKNOWN_COLOURS = -2;
constexpr uint32_t MAX_BELLS_PER_FRAME = 64;

using Line = ShownCell[MAX_TEXT_COLUMNS];

// What the terminal must show at the top left: the PC's cells where they fit, the terminal's
// own blanks elsewhere.
struct Target {
    int rows; // the tracked part: the terminal, at most the largest PC screen
    int columns;
    bool beyond;                // the terminal has cells outside the tracked part
    bool double_lines;          // every tracked row double width, so a cell is two columns wide
    bool looked[MAX_TEXT_ROWS]; // rows that may have changed: only these cells are filled
    Line cells[MAX_TEXT_ROWS];
    // The blanks at the end (see trailing_blanks), found once a frame where first asked for: the
    // same for every trial, which all start from what the terminal showed before the frame.
    mutable int fill = -1;
    mutable int fill_attribute = 0;
};

// Cells on one line of the terminal as the renderer last set its rows.
int line_cells(const Renderer& r) {
    return r.double_lines == 1 ? r.terminal_columns / 2 : r.terminal_columns;
}

// A PC blank as a shown cell holds it: a space or 255 (glyph 0 is only the terminal's own).
bool pc_blank(uint8_t glyph) {
    return glyph == ' ' || glyph == 255;
}

bool blank_in(const ShownCell& cell, int attribute) {
    if (attribute == TERMINAL_COLOURS)
        return cell.glyph == 0;
    return cell.colours == attribute && pc_blank(cell.glyph);
}

// Blanks of one colour look alike.
inline bool same(const ShownCell& a, const ShownCell& b) {
    return a.colours == b.colours &&
           (a.glyph == b.glyph || (pc_blank(a.glyph) && pc_blank(b.glyph)));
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

int digits(int value) {
    int count = 1;
    for (; value >= 10; value /= 10)
        ++count;
    return count;
}

// Appends a decimal number: no temporary string.
void append_number(std::string& out, int value) {
    char text[10];
    out.append(text, write_decimal(text, static_cast<unsigned>(value)));
}

// The bytes append_glyph gives a glyph.
int glyph_size(uint8_t glyph, bool utf8) {
    if (glyph == 255 || !utf8)
        return 1;
    char32_t c = CP437_CODEPOINTS[glyph];
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// CUU, CUD, CUB or CUF: n steps in the direction of the final byte; a few steps down as LF and
// left as BS, which are shorter (the moves stay inside the tracked rows: LF never scrolls).
constexpr int SHORT_STEPS = 3;

bool short_steps(int count, char final) {
    return (final == 'B' || final == 'D') && count <= SHORT_STEPS;
}

// A control sequence with a count, which is left out when it is 1: CUB, CUF, REP.
int counted_size(int count) {
    return count == 1 ? 3 : 3 + digits(count);
}

void append_counted(std::string& out, int count, char final) {
    out += "\x1b[";
    if (count != 1)
        append_number(out, count);
    out += final;
}

int steps_size(int count, char final) {
    return short_steps(count, final) ? count : counted_size(count);
}

void append_steps(std::string& out, int count, char final) {
    if (short_steps(count, final))
        out.append(static_cast<size_t>(count), final == 'B' ? '\n' : '\b');
    else
        append_counted(out, count, final);
}

// How a move goes along the destination row, from one column to another: CR to the first
// column, the cells between again in the current colours, or a step sequence; or CR and then the
// cells from the first column again or a step right.
enum class Along : uint8_t {
    stay,
    carriage_return,
    left,
    right,
    again,
    return_again,
    return_right
};

// The bytes of the cells from one column up to another written again in the current colours;
// more than limit where they are not all in them or cost more.
int again_size(const Line& line, int from, int to, int attribute, bool utf8, int limit) {
    int size = 0;
    for (int c = from; c < to && size <= limit; ++c) {
        if (line[c].attribute() != attribute)
            return limit + 1;
        size += glyph_size(line[c].glyph, utf8);
    }
    return size;
}

Along along(int from, int to, const Line& line, int attribute, bool utf8, int& size) {
    size = 0;
    if (from == to)
        return Along::stay;
    size = 1;
    if (to == 0)
        return Along::carriage_return;
    Along how;
    if (to < from) {
        how = Along::left;
        size = steps_size(from - to, 'D');
    } else {
        how = Along::right;
        size = steps_size(to - from, 'C');
        int again = again_size(line, from, to, attribute, utf8, size);
        if (again <= size) {
            how = Along::again;
            size = again;
        }
    }
    // From the first column: only where that is shorter, which it is mostly at the start of a
    // row indented a little, after a longer one.
    int right = 1 + steps_size(to, 'C');
    if (right < size) {
        how = Along::return_right;
        size = right;
    }
    int again = 1 + again_size(line, 0, to, attribute, utf8, size - 2);
    if (again < size) {
        how = Along::return_again;
        size = again;
    }
    return how;
}

int absolute_size(int row, int column) {
    if (column == 0)
        return row == 0 ? 3 : 3 + digits(row + 1);
    return 4 + digits(row + 1) + digits(column + 1);
}

// The shortest way from a cursor (row -1 when unknown) to a cell of line: CUP, or from a known
// cursor up or down and then along the row.
struct Move {
    bool absolute;
    Along along;
    int size;
};

Move plan_move(int cursor_row, int cursor_column, int attribute, const Line& line, int row,
               int column, bool utf8) {
    Move absolute{true, Along::stay, absolute_size(row, column)};
    if (cursor_row < 0 || cursor_column < 0)
        return absolute;
    int vertical = cursor_row == row  ? 0
                   : cursor_row < row ? steps_size(row - cursor_row, 'B')
                                      : steps_size(cursor_row - row, 'A');
    int horizontal = 0;
    Along how = along(cursor_column, column, line, attribute, utf8, horizontal);
    Move relative{false, how, vertical + horizontal};
    return relative.size < absolute.size ? relative : absolute;
}

int move_size(int cursor_row, int cursor_column, int attribute, const Line& line, int row,
              int column, bool utf8) {
    return plan_move(cursor_row, cursor_column, attribute, line, row, column, utf8).size;
}

// One frame's drawing: the renderer, the options and the output.
struct Painter {
    Renderer& r;
    const RenderOptions& options;
    std::string& out;
    // A trial repaint stops once its bytes are more than this: it can no longer be the shortest.
    size_t give_up = SIZE_MAX;
    // Where known, the fewest bytes it can still write after each row (MAX_TEXT_ROWS + 1 of
    // them), so that it stops once its bytes and those are more.
    const size_t* after = nullptr;
    bool gave_up = false;
    // How often the colours went back to these (a PC attribute or the terminal's own).
    int back_to = UNKNOWN_COLOURS;
    int returns = 0;
};

void move_to(Painter& p, const Line& line, int row, int column) {
    Renderer& r = p.r;
    if (r.cursor_row == row && r.cursor_column == column) // the next cell of a run: no move
        return;
    Move move =
        plan_move(r.cursor_row, r.cursor_column, r.attribute, line, row, column, p.options.utf8);
    std::string& out = p.out;
    if (move.absolute) {
        out += "\x1b[";
        if (row != 0 || column != 0)
            append_number(out, row + 1);
        if (column != 0) {
            out += ';';
            append_number(out, column + 1);
        }
        out += 'H';
    } else {
        int from = std::max(r.cursor_column, 0); // known: a step needs a known cursor
        if (r.cursor_row < row)
            append_steps(out, row - r.cursor_row, 'B');
        else if (r.cursor_row > row)
            append_steps(out, r.cursor_row - row, 'A');
        switch (move.along) {
        case Along::stay:
            break;
        case Along::carriage_return:
            out += '\r';
            break;
        case Along::left:
            append_steps(out, from - column, 'D');
            break;
        case Along::right:
            append_steps(out, column - from, 'C');
            break;
        case Along::again:
            for (int c = from; c < column; ++c)
                append_glyph(out, line[c].glyph, p.options.utf8);
            break;
        case Along::return_right:
            out += '\r';
            append_steps(out, column, 'C');
            break;
        case Along::return_again:
            out += '\r';
            for (int c = 0; c < column; ++c)
                append_glyph(out, line[c].glyph, p.options.utf8);
            break;
        }
    }
    r.cursor_row = row;
    r.cursor_column = column;
}

// The colours the terminal has, as the SGR writer knows them.
int sgr_before(int attribute) {
    return attribute == TERMINAL_COLOURS ? SGR_TERMINAL_COLOURS
           : attribute < 0               ? SGR_UNKNOWN
                                         : attribute;
}

void set_colours(Painter& p, int attribute) {
    if (p.r.attribute == attribute)
        return;
    p.returns += attribute == p.back_to ? 1 : 0;
    if (attribute == TERMINAL_COLOURS)
        p.out += "\x1b[m";
    else
        append_sgr_change(p.out, sgr_before(p.r.attribute), static_cast<uint8_t>(attribute),
                          p.options.depth);
    p.r.attribute = attribute;
}

// One cell's glyph as the terminal draws it, at out (room for four bytes); returns its bytes.
size_t put_glyph(char* out, uint8_t glyph, bool utf8) {
    if (glyph == 255 || !utf8) { // 255 is a blank on the PC
        out[0] = glyph == 255 ? ' ' : CP437_ASCII[glyph];
        return 1;
    }
    return write_utf8(out, CP437_CODEPOINTS[glyph]);
}

// Cells from column up to end, in the current colours; the cursor follows them.
void write_cells(Painter& p, const Target& t, int row, int column, int end) {
    char text[MAX_TEXT_COLUMNS * 4];
    size_t size = 0;
    for (int c = column; c < end; ++c) {
        size += put_glyph(text + size, t.cells[row][c].glyph, p.options.utf8);
        p.r.shown[row][c] = t.cells[row][c];
    }
    p.out.append(text, size);
    p.r.cursor_column = end;
    if (end >= line_cells(p.r)) // the terminal may wrap or stay: unknown
        p.r.cursor_row = p.r.cursor_column = -1;
}

// The cell at the cursor, then REP for the cells after it up to last, which the terminal then
// shows as that cell (blanks alike); the cursor follows them.
void repeat_cells(Painter& p, const Target& t, int row, int column, int last) {
    const Line& line = t.cells[row];
    append_glyph(p.out, line[column].glyph, p.options.utf8);
    append_counted(p.out, last - column, 'b');
    for (int c = column; c <= last; ++c)
        p.r.shown[row][c] = line[c];
    p.r.cursor_column = last + 1;
    if (last + 1 >= line_cells(p.r)) // the terminal may wrap or stay: unknown
        p.r.cursor_row = p.r.cursor_column = -1;
}

// A changed cell at the cursor, its colours set: written, and where the terminal repeats glyphs,
// the same cells after it up to the last that needs writing as one REP when that is shorter than
// writing those that changed; else with the changes after it written on, before limit. Returns
// the column after the cells it took care of.
int write_run(Painter& p, const Target& t, int row, int column, int limit) {
    const Line& line = t.cells[row];
    const ShownCell& cell = line[column];
    if (p.options.repeat) {
        int last = column;
        int changed = 0;
        for (int c = column + 1; c < t.columns && line[c].glyph == cell.glyph &&
                                 line[c].attribute() == cell.attribute();
             ++c)
            if (!same(p.r.shown[row][c], line[c])) {
                last = c;
                ++changed;
            }
        if (changed * glyph_size(cell.glyph, p.options.utf8) > counted_size(last - column)) {
            repeat_cells(p, t, row, column, last);
            return last + 1;
        }
    }
    // The changes after it in the same colours are written on, as the next rounds of the drawing
    // would write them: up to a blank that an erase makes, the start of a run to repeat, or an
    // unchanged stretch more than the move over it would write again (two bytes at most, which
    // no step is as short as).
    constexpr int GAP_BYTES = 2;
    bool erases = erasable(cell.attribute(), p.options);
    int end = column + 1;
    int gap = 0;
    for (int c = column + 1; c < limit; ++c) {
        const ShownCell& next = line[c];
        if (next.attribute() != cell.attribute())
            break;
        if (same(p.r.shown[row][c], next)) {
            gap += glyph_size(next.glyph, p.options.utf8);
            if (gap > GAP_BYTES)
                break;
            continue;
        }
        if ((erases && cp437_blank(next.glyph)) ||
            (p.options.repeat && c + 1 < t.columns && line[c + 1].glyph == next.glyph &&
             line[c + 1].attribute() == next.attribute()))
            break;
        end = c + 1;
        gap = 0;
    }
    write_cells(p, t, row, column, end);
    return end;
}

int first_change(const Renderer& r, const Target& t, int row, int column) {
    if (!t.looked[row])
        return t.columns;
    while (column < t.columns && same(r.shown[row][column], t.cells[row][column]))
        ++column;
    return column;
}

// A row as it must end up: a row not looked at is as the terminal shows it.
const Line& target_line(const Renderer& r, const Target& t, int row) {
    return t.looked[row] ? t.cells[row] : r.shown[row];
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
           line[end].attribute() == cell.attribute()) {
        if (!same(p.r.shown[row][end], line[end]))
            last = end;
        ++end;
    }
    // EL may clear to the end of the terminal's row only where that is all the same blank.
    bool to_line_end = end == t.columns && (!t.beyond || cell.attribute() == TERMINAL_COLOURS);
    int count = last - column + 1;
    int erase_cost = to_line_end || count == 1 ? 3 : 3 + digits(count);
    int write_cost = count;
    // REP leaves the cursor after the blanks, as writing them does.
    int repeat_cost = p.options.repeat && count > 1
                          ? glyph_size(cell.glyph, p.options.utf8) + counted_size(count - 1)
                          : write_cost;
    int next = first_change(p.r, t, row, last + 1);
    if (next < t.columns) {
        const Renderer& r = p.r;
        int after = move_size(row, last + 1, r.attribute, line, row, next, p.options.utf8);
        write_cost += after;
        repeat_cost += after;
        erase_cost += move_size(row, column, r.attribute, line, row, next, p.options.utf8);
    }
    if (repeat_cost < write_cost && repeat_cost < erase_cost) {
        repeat_cells(p, t, row, column, last);
        return last + 1;
    }
    if (erase_cost >= write_cost) {
        write_cells(p, t, row, column, last + 1);
        return last + 1;
    }
    p.out += "\x1b[";
    if (!to_line_end && count != 1)
        append_number(p.out, count);
    p.out += to_line_end ? 'K' : 'X';
    int erased = to_line_end ? t.columns : last + 1;
    for (int c = column; c < erased; ++c)
        p.r.shown[row][c] = line[c];
    return erased;
}

// The first cell, in reading order, of the blanks in one colour that fill the terminal to its
// end; t.rows * t.columns when there are none.
int find_trailing_blanks(const Renderer& r, const Target& t, int& attribute) {
    int end = t.rows * t.columns;
    if (end == 0)
        return 0;
    attribute =
        t.beyond ? TERMINAL_COLOURS : target_line(r, t, t.rows - 1)[t.columns - 1].attribute();
    for (int row = t.rows - 1; row >= 0; --row) {
        const Line& line = target_line(r, t, row);
        for (int column = t.columns - 1; column >= 0; --column)
            if (!blank_in(line[column], attribute))
                return row * t.columns + column + 1;
    }
    return 0;
}

// The same, found once a frame.
int trailing_blanks(const Renderer& r, const Target& t, int& attribute) {
    if (t.fill < 0)
        t.fill = find_trailing_blanks(r, t, t.fill_attribute);
    attribute = t.fill_attribute;
    return t.fill;
}

// An erase of many rows at once ahead of the cells it leaves to draw, in the colour of the
// blanks it makes: from the top left to a cell (ED 1), or from the first change at or after a
// cell to the end (ED), after which the blanks at the end are erased again in their own colour.
// Only over cells that are blanks in that colour or change anyway, so that it spoils nothing.
struct Clear {
    enum Kind : uint8_t { none, above, below, first } kind = none;
    int at = 0; // above: the last cell erased; below: the first cell it may start at
    int attribute = 0;
};
// Not a clear but an order: first the changes in the colours the terminal has now (attribute),
// then the others, so that the colours go back to them no more.

// What an erase leaves on the tracked cells from one, in reading order, up to another.
void erased(Renderer& r, const Target& t, int from, int to, int attribute) {
    for (int i = from; i < to; ++i)
        r.shown[i / t.columns][i % t.columns] = shown_cell(' ', attribute);
}

// The changed cells in reading order up to the blanks at the end (from fill), with a clear
// below where one is given. Returns where the blanks at the end are then to be erased, or -1.
int draw_changes(Painter& p, const Target& t, const Clear& clear, int fill, int first_changed_row,
                 int last_changed_row) {
    int end = t.rows * t.columns;
    bool below = clear.kind == Clear::below;
    bool only = clear.kind == Clear::first; // only the changes in its colours
    bool refill = false; // the clear below erased the blanks at the end in another colour
    for (int row = std::max(first_changed_row, 0); row <= last_changed_row; ++row) {
        const Line& line = t.cells[row];
        for (int column = first_change(p.r, t, row, 0); column < t.columns;
             column = first_change(p.r, t, row, column)) {
            if (p.out.size() + (p.after != nullptr ? p.after[row + 1] : 0) > p.give_up) {
                p.gave_up = true;
                return -1;
            }
            if (only && line[column].attribute() != clear.attribute) {
                ++column; // later
                continue;
            }
            int at = row * t.columns + column;
            // Changes on more than one row, all of them inside the blanks at the end: ED.
            if (at >= fill && (row < last_changed_row || refill))
                return refill ? fill : at; // after the clear, all of them
            if (below && at >= clear.at) {
                below = false;
                refill = fill < end;
                move_to(p, line, row, column);
                set_colours(p, clear.attribute);
                p.out += "\x1b[J";
                erased(p.r, t, at, end, clear.attribute);
                continue; // this cell again, if it is still to draw
            }
            const ShownCell& cell = line[column];
            move_to(p, line, row, column);
            set_colours(p, cell.attribute());
            if (cp437_blank(cell.glyph) && erasable(cell.attribute(), p.options)) {
                column = draw_blanks(p, t, row, column);
            } else {
                // Up to the clear below, where it is still to come on this row.
                int limit = below && clear.at > at && clear.at < (row + 1) * t.columns
                                ? clear.at % t.columns
                                : t.columns;
                column = write_run(p, t, row, column, limit);
            }
        }
    }
    return refill ? fill : -1;
}

// Brings the tracked part of the terminal to the target.
void draw(Painter& p, const Target& t, const Clear& clear = Clear{}) {
    int end = t.rows * t.columns;
    if (clear.kind == Clear::above) {
        // To the end of the terminal: all of it, from wherever the cursor is.
        bool all = clear.at == end - 1 && !t.beyond;
        if (!all) {
            int row = clear.at / t.columns;
            move_to(p, target_line(p.r, t, row), row, clear.at % t.columns);
        }
        set_colours(p, clear.attribute);
        p.out += all ? "\x1b[2J" : "\x1b[1J";
        erased(p.r, t, 0, clear.at + 1, clear.attribute);
    }
    int first_changed_row = -1;
    int last_changed_row = -1;
    for (int row = 0; row < t.rows; ++row)
        if (first_change(p.r, t, row, 0) < t.columns) {
            first_changed_row = first_changed_row < 0 ? row : first_changed_row;
            last_changed_row = row;
        }
    if (clear.kind == Clear::first) {
        draw_changes(p, t, clear, end, first_changed_row, last_changed_row);
        draw(p, t);
        return;
    }
    // The blanks at the end matter only to changes on more than one row.
    int fill_attribute = 0;
    int fill = end;
    if (first_changed_row < last_changed_row) {
        fill = trailing_blanks(p.r, t, fill_attribute);
        if (!erasable(fill_attribute, p.options))
            fill = end;
    }
    int at = draw_changes(p, t, clear, fill, first_changed_row, last_changed_row);
    if (at < 0)
        return;
    int row = at / t.columns;
    move_to(p, target_line(p.r, t, row), row, at % t.columns);
    set_colours(p, fill_attribute);
    p.out += "\x1b[J";
    erased(p.r, t, at, end, fill_attribute);
}

bool changed_cell(const Renderer& r, const Target& t, int at) {
    int row = at / t.columns;
    int column = at % t.columns;
    return t.looked[row] && !same(r.shown[row][column], t.cells[row][column]);
}

const ShownCell& target_cell(const Renderer& r, const Target& t, int at) {
    return target_line(r, t, at / t.columns)[at % t.columns];
}

// Whether a clear would take care of enough: rows whose changes end in blanks of its colour, so
// that each would otherwise take an erase of its own.
constexpr int CLEAR_ROWS = 3;

bool worth_clearing(const Renderer& r, const Target& t, int from, int to, int attribute) {
    int rows = 0;
    for (int row = from / t.columns; row <= (to - 1) / t.columns && rows < CLEAR_ROWS; ++row) {
        if (!t.looked[row])
            continue;
        int first = row == from / t.columns ? from % t.columns : 0;
        int column = row == (to - 1) / t.columns ? (to - 1) % t.columns : t.columns - 1;
        while (column >= first && same(r.shown[row][column], t.cells[row][column]))
            --column;
        if (column >= first && blank_in(t.cells[row][column], attribute))
            ++rows;
    }
    return rows >= CLEAR_ROWS;
}

// The clears worth a trial for changes on more than one row, where the terminal erases in the
// colours they need: up to two.
int clears_to_try(const Renderer& r, const Target& t, const RenderOptions& options,
                  Clear (&clears)[3]) {
    int count = 0;
    int end = t.rows * t.columns;
    if (r.double_lines == 1 || end == 0)
        return 0;
    // The erases reach the cells beyond the tracked part too, which keep the terminal's colours.
    auto usable = [&](const ShownCell& cell) {
        return cp437_blank(cell.glyph) && erasable(cell.attribute(), options) &&
               (!t.beyond || cell.attribute() == TERMINAL_COLOURS);
    };
    // From the top left, over the first cell's blanks and the cells that change.
    const ShownCell& first = target_cell(r, t, 0);
    if (usable(first)) {
        int last = 0;
        while (last + 1 < end && (blank_in(target_cell(r, t, last + 1), first.attribute()) ||
                                  changed_cell(r, t, last + 1)))
            ++last;
        if (last >= t.columns && worth_clearing(r, t, 0, last + 1, first.attribute()))
            clears[count++] = Clear{Clear::above, last, first.attribute()};
    }
    // To the end, from the cells before the blanks at the end that are blanks in one colour or
    // change.
    int fill_attribute = 0;
    int fill = trailing_blanks(r, t, fill_attribute);
    if (!erasable(fill_attribute, options))
        fill = end;
    if (fill > 0) {
        const ShownCell& before = target_cell(r, t, fill - 1);
        if (usable(before)) {
            int from = fill - 1;
            while (from > 0 && (blank_in(target_cell(r, t, from - 1), before.attribute()) ||
                                changed_cell(r, t, from - 1)))
                --from;
            if (worth_clearing(r, t, from, fill, before.attribute()))
                clears[count++] = Clear{Clear::below, from, before.attribute()};
        }
    }
    return count;
}

// A renderer's state into another, with the cells of its first rows: what a trial takes and
// gives. The cells beyond the tracked part are not looked at before the next repaint.
void copy_state(Renderer& to, const Renderer& from, int rows) {
    std::memcpy(static_cast<void*>(&to), &from,
                offsetof(Renderer, shown) + sizeof(Renderer::shown[0]) * static_cast<size_t>(rows));
}

// The renderers that trials draw on, shared by a repaint's trials and a frame's: never both in
// one frame.
Renderer (&trial_renderers())[2] {
    static Renderer trials[2];
    return trials;
}

// The bytes of the SGR from one attribute to another, measured in the room after the output.
size_t colours_size(std::string& out, int before, int attribute, ColourDepth depth) {
    if (before == attribute)
        return 0;
    if (attribute < 0)
        return 3;
    size_t at = out.size();
    append_sgr_change(out, sgr_before(before), static_cast<uint8_t>(attribute), depth);
    size_t size = out.size() - at;
    out.resize(at);
    return size;
}

// The most a trial writes past its limit before it sees it: a few moves, colours and erases.
constexpr size_t TRIAL_SLACK = 256;

// The changes drawn as they come, or after a clear where one makes it shorter, counting the
// colours it leaves set where they differ from those the next frame would find otherwise. A
// trial draws after the frame, in the room its output already has: nothing is allocated unless
// the frame and a trial are more than that.
void draw_shortest(Painter& p, const Target& t) {
    if (p.r.rows_looked < CLEAR_ROWS) {
        draw(p, t);
        return;
    }
    Clear clears[3];
    int count = clears_to_try(p.r, t, p.options, clears);
    Renderer& before = trial_renderers()[0];
    Renderer& trial = trial_renderers()[1];
    copy_state(before, p.r, t.rows);
    size_t at = p.out.size();
    p.back_to = p.r.attribute;
    draw(p, t);
    if (p.returns > 0 && p.back_to >= TERMINAL_COLOURS) // the colours went back to those before
        clears[count++] = Clear{Clear::first, 0, p.back_to};
    int colours = p.r.attribute;
    size_t best = p.out.size() - at;
    for (int i = 0; i < count; ++i) {
        size_t from = p.out.size();
        if (p.out.capacity() - from < best + TRIAL_SLACK) // only a frame of many bytes
            p.out.reserve(from + best + TRIAL_SLACK);
        copy_state(trial, before, t.rows);
        Painter painter{trial, p.options, p.out, from + best};
        draw(painter, t, clears[i]);
        size_t size = p.out.size() - from;
        bool whole = !painter.gave_up && p.out.size() <= painter.give_up;
        if (whole)
            size += colours_size(p.out, trial.attribute, colours, p.options.depth);
        if (whole && size < best) {
            best = size;
            p.out.erase(at, from - at);
            copy_state(p.r, trial, t.rows);
        } else {
            p.out.resize(from);
        }
    }
}

// Every tracked row double width (DECDWL) or single (DECSWL), from the first row down.
void set_line_widths(Painter& p, const Target& t) {
    Renderer& r = p.r;
    r.double_lines = t.double_lines ? 1 : 0;
    for (int row = 0; row < t.rows; ++row) {
        move_to(p, t.cells[row], row, 0);
        p.out += t.double_lines ? "\x1b#6" : "\x1b#5";
    }
}

// A clear screen in the given colours, then the target.
void repaint_with(Painter& p, const Target& t, int attribute) {
    Renderer& r = p.r;
    r.attribute = UNKNOWN_COLOURS;
    r.cursor_row = r.cursor_column = -1; // ED leaves it where it was, and that is unknown
    set_colours(p, attribute);
    p.out += "\x1b[2J";
    // Only the tracked part: cells beyond it are never looked at before the next repaint, which
    // any change of the terminal's size or line width brings. One row filled, the others copied.
    if (t.rows > 0) {
        std::fill(r.shown[0], r.shown[0] + t.columns, shown_cell(' ', attribute));
        for (int row = 1; row < t.rows; ++row)
            std::memcpy(r.shown[row], r.shown[0],
                        sizeof(ShownCell) * static_cast<size_t>(t.columns));
    }
    if (p.options.double_width_lines) // the lines may be of either width before
        set_line_widths(p, t);
    else
        r.double_lines = 0;
    draw(p, t);
}

// What one look at the target's cells tells the choice of clear: the blanks of each colour that
// an erase makes, and for each row what any repaint must write for it whatever its clear: its
// glyphs but the repeats of the one before (which REP may take), and a byte at least for each
// run of blanks in one colour before the blanks at the end, but for those in the clear's colours.
struct Survey {
    int blanks[256];
    size_t glyph_bytes[MAX_TEXT_ROWS];
    int runs[MAX_TEXT_ROWS];
    int own_runs[MAX_TEXT_ROWS]; // of them, runs in the terminal's own colours
};

void survey(const Renderer& r, const Target& t, const RenderOptions& options, Survey& s) {
    std::fill(s.blanks, s.blanks + 256, 0);
    int fill_attribute = 0;
    int fill = trailing_blanks(r, t, fill_attribute);
    for (int row = 0; row < t.rows; ++row) {
        const Line& line = t.cells[row];
        size_t bytes = 0;
        int runs = 0;
        int own_runs = 0;
        int ahead = std::clamp(fill - row * t.columns, 0, t.columns); // cells before the fill
        for (int column = 0; column < t.columns;) {
            const ShownCell& cell = line[column];
            if (!cp437_blank(cell.glyph)) {
                if (!options.repeat || column == 0 || line[column - 1].glyph != cell.glyph ||
                    line[column - 1].attribute() != cell.attribute())
                    bytes += static_cast<size_t>(glyph_size(cell.glyph, options.utf8));
                ++column;
                continue;
            }
            int start = column; // a run of blanks in one colour
            do
                ++column;
            while (column < t.columns && line[column].attribute() == cell.attribute() &&
                   cp437_blank(line[column].glyph));
            if (cell.attribute() != TERMINAL_COLOURS && erasable(cell.attribute(), options))
                s.blanks[cell.colours] += column - start;
            if (start < ahead) {
                ++runs;
                own_runs += cell.attribute() == TERMINAL_COLOURS ? 1 : 0;
            }
        }
        s.glyph_bytes[row] = bytes;
        s.runs[row] = runs;
        s.own_runs[row] = own_runs;
    }
}

// The fewest bytes a repaint cleared in the given colours writes after each row, from the survey:
// what each row must have, and a byte to move into it where it has anything.
void bytes_after_rows(const Target& t, const Survey& s, int attribute,
                      size_t (&after)[MAX_TEXT_ROWS + 1]) {
    after[t.rows] = 0;
    for (int row = t.rows - 1; row >= 0; --row) {
        size_t bytes = s.glyph_bytes[row] + static_cast<size_t>(attribute == TERMINAL_COLOURS
                                                                    ? s.runs[row] - s.own_runs[row]
                                                                    : s.own_runs[row]);
        after[row] = after[row + 1] + (bytes > 0 ? bytes + 1 : 0);
    }
}

// The terminal's state is unknown: a clear screen in the colours that leave the least to draw,
// the terminal's own or those of the most common blanks. Only the terminal's own where it
// reaches beyond the tracked part, which must stay in them.
void repaint(Painter& p, const Target& t) {
    int candidates[3] = {TERMINAL_COLOURS, TERMINAL_COLOURS, TERMINAL_COLOURS};
    Survey found;
    if (!t.beyond) {
        survey(p.r, t, p.options, found);
        int* counts = found.blanks;
        for (int k = 1; k < 3; ++k) {
            int* most = std::max_element(counts, counts + 256);
            if (*most > 0) {
                candidates[k] = static_cast<int>(most - counts);
                *most = 0;
            }
        }
    }
    int count = 1;
    while (count < 3 && candidates[count] != TERMINAL_COLOURS)
        ++count;
    // The commonest blanks first, as they win most often, straight on the renderer and into the
    // output; each other candidate on a trial renderer in the room after, given up once it is
    // longer than the best so far or once it cannot be shorter, and kept where it is shorter.
    // Of trials as short as each other the earlier candidate wins, as it always has.
    size_t at = p.out.size();
    int best = count > 1 ? 1 : 0;
    repaint_with(p, t, candidates[best]);
    size_t best_size = p.out.size() - at;
    for (int k = 2; k <= count; ++k) {
        int candidate = k % count; // the terminal's own last
        size_t give_up = best_size - (candidate < best ? 0 : 1);
        size_t after[MAX_TEXT_ROWS + 1];
        bytes_after_rows(t, found, candidates[candidate], after);
        if (after[0] + 4 > give_up) // the clear and what it leaves: longer
            continue;
        size_t from = p.out.size();
        if (p.out.capacity() - from < give_up + TRIAL_SLACK) // only a frame of many colours
            p.out.reserve(from + give_up + TRIAL_SLACK);
        Renderer& trial = trial_renderers()[0];
        copy_state(trial, p.r, 0);
        Painter painter{trial, p.options, p.out, from + give_up, after};
        repaint_with(painter, t, candidates[candidate]);
        size_t size = p.out.size() - from;
        if (!painter.gave_up && size <= give_up &&
            (size < best_size || (size == best_size && candidate < best))) {
            p.out.erase(at, from - at);
            copy_state(p.r, trial, t.rows);
            best = candidate;
            best_size = size;
        } else {
            p.out.resize(from);
        }
    }
}

// The shape of the PC cursor: scan lines from the top half make a block, else an underline.
int cursor_style(const VideoAdapter& video) {
    constexpr int BLINKING_BLOCK = 1;
    constexpr int BLINKING_UNDERLINE = 3;
    return (video.cursor_start & 0x1F) < 4 ? BLINKING_BLOCK : BLINKING_UNDERLINE;
}

// The relative luminance of the sixteen PC colours, in ten-thousandths (sRGB, as for contrast).
constexpr int PC_LUMINANCE[16] = {0,   290,  2875, 3165, 855,  1145, 1504, 4020,
                                  908, 1565, 7411, 8067, 2841, 3498, 9344, 10000};

// Whether two colours stand apart enough for a thin line of one to be seen on the other: a
// contrast ratio of 1.6 at least.
constexpr bool distinct(int a, int b) {
    int light = std::max(PC_LUMINANCE[a], PC_LUMINANCE[b]);
    int dark = std::min(PC_LUMINANCE[a], PC_LUMINANCE[b]);
    return (light + 500) * 10 >= (dark + 500) * 16;
}

// The PC draws the cursor in the foreground colour of the cell under it. Where that hardly
// stands out from the background (cyan on green, or the background's own colour) the cursor
// would be lost, as such text is: black or white then, whichever stands out more.
int cursor_rgb(uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    if (distinct(foreground, background))
        return static_cast<int>(pc_rgb(foreground));
    constexpr int BLACK = 0;
    constexpr int WHITE = 15;
    // Black's contrast is (L + 0.05) / 0.05, white's 1.05 / (L + 0.05): compare the two.
    int shade = PC_LUMINANCE[background] + 500;
    return static_cast<int>(pc_rgb(shade * shade >= 500 * 10500 ? BLACK : WHITE));
}

void set_cursor_colour(Painter& p, int rgb) {
    if (p.r.cursor_colour == rgb)
        return;
    static constexpr char HEX[] = "0123456789abcdef";
    p.out += "\x1b]12;rgb:";
    for (int shift = 16; shift >= 0; shift -= 8) {
        p.out += HEX[(rgb >> (shift + 4)) & 0xF];
        p.out += HEX[(rgb >> shift) & 0xF];
        if (shift > 0)
            p.out += '/';
    }
    p.out += "\x1b\\";
    p.r.cursor_colour = rgb;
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
    move_to(p, target_line(r, t, video.cursor_row), video.cursor_row, video.cursor_column);
    int style = cursor_style(video);
    if (p.options.cursor_styles && r.cursor_style != style) {
        p.out += "\x1b[";
        append_number(p.out, style);
        p.out += " q";
        r.cursor_style = style;
    }
    if (p.options.cursor_colour)
        set_cursor_colour(p,
                          cursor_rgb(video.cells[video.cursor_row][video.cursor_column].attribute));
    if (r.cursor_visible != 1)
        p.out += "\x1b[?25h";
    r.cursor_visible = 1;
}

// Whether a character or the cursor lies outside a terminal of the given rows and cells per row.
bool drawn_outside(const VideoAdapter& video, int rows, int width) {
    if ((video.cursor_start & 0x20) == 0 &&
        (video.cursor_row >= rows || video.cursor_column >= width))
        return true;
    for (int row = 0; row < video.rows; ++row)
        for (int column = row < rows ? width : 0; column < video.columns; ++column)
            if (!cp437_blank(video.cells[row][column].glyph))
                return true;
    return false;
}

std::string notice_text(int terminal_columns, int terminal_rows, const VideoAdapter& video) {
    std::string terminal = number(terminal_columns) + "x" + number(terminal_rows);
    std::string screen = number(video.columns) + "x" + number(video.rows);
    std::string text =
        "terminal " + terminal + " is smaller than the " + screen + " screen: enlarge it";
    // Shorter forms for narrow terminals, so that the advice is read whole where it can be.
    int room = std::min(terminal_columns, MAX_TEXT_COLUMNS);
    if (static_cast<int>(text.size()) > room)
        text = "terminal " + terminal + " is smaller than " + screen + ": enlarge it";
    if (static_cast<int>(text.size()) > room)
        text = terminal + " < " + screen + ": enlarge it";
    return text;
}

// The notice across the last tracked row: the terminal's last row, unless it has more rows than
// the largest PC screen (then it is too narrow, and the notice goes under the tallest picture).
void put_notice(Target& t, const std::string& text) {
    Line& line = t.cells[t.rows - 1];
    for (int column = 0; column < t.columns; ++column) {
        auto index = static_cast<size_t>(column);
        uint8_t glyph = index < text.size() ? static_cast<uint8_t>(text[index]) : ' ';
        line[column] = shown_cell(glyph, NOTICE_ATTRIBUTE);
    }
}

} // namespace

void append_glyph(std::string& out, uint8_t glyph, bool utf8) {
    char text[4];
    out.append(text, put_glyph(text, glyph, utf8));
}

void renderer_invalidate(Renderer& renderer) {
    renderer.valid = false;
    renderer.cursor_visible = -1;
    renderer.cursor_style = -1;
    renderer.cursor_colour = -1;
    renderer.double_lines = -1;
}

void render_frame(Renderer& r, const VideoAdapter& video, int terminal_rows, int terminal_columns,
                  const RenderOptions& options, std::string& out) {
    Target t;
    // The 40-column mode double width where the terminal can and the whole screen fits so.
    t.double_lines = options.double_width_lines && video.columns <= MAX_TEXT_COLUMNS / 2 &&
                     video.columns * 2 <= terminal_columns && video.rows <= terminal_rows;
    int width = t.double_lines ? terminal_columns / 2 : terminal_columns;
    t.rows = std::min(terminal_rows, MAX_TEXT_ROWS);
    t.columns = std::min(width, MAX_TEXT_COLUMNS);
    t.beyond = terminal_rows > t.rows || width > t.columns;
    int rows = std::min<int>(video.rows, terminal_rows);
    int columns = std::min<int>(video.columns, width);
    bool outside = t.rows > 0 && drawn_outside(video, terminal_rows, width);
    bool again = !r.valid || r.terminal_rows != terminal_rows ||
                 r.terminal_columns != terminal_columns ||
                 r.double_lines != (t.double_lines ? 1 : 0);
    // Every row is looked at after anything that may move cells around the rows' changes: a
    // repaint, another size of screen, the notice.
    bool every_row = again || video.rows != r.video_rows || video.columns != r.video_columns ||
                     outside || r.notice_shown;
    r.rows_looked = 0;
    for (int row = 0; row < t.rows; ++row) {
        t.looked[row] = every_row || (row < rows && video.row_changes[row] != r.row_changes[row]);
        if (!t.looked[row])
            continue;
        ++r.rows_looked;
        int inside = row < rows ? std::min(columns, t.columns) : 0;
        for (int column = 0; column < inside; ++column)
            t.cells[row][column] =
                shown_cell(video.cells[row][column].glyph, video.cells[row][column].attribute);
        std::fill(t.cells[row] + inside, t.cells[row] + t.columns,
                  shown_cell(' ', TERMINAL_COLOURS));
    }
    if (outside)
        put_notice(t, notice_text(terminal_columns, terminal_rows, video));
    std::copy(video.row_changes, video.row_changes + MAX_TEXT_ROWS, r.row_changes);
    r.video_rows = video.rows;
    r.video_columns = video.columns;
    r.notice_shown = outside;
    Painter p{r, options, out};
    if (again) {
        r.valid = true;
        r.terminal_rows = terminal_rows;
        r.terminal_columns = terminal_columns;
        repaint(p, t);
    } else {
        draw_shortest(p, t);
    }
    place_cursor(p, t, video, rows, columns);
    if (!r.bell_known) {
        r.bell_known = true;
        r.bell_count = video.bell_count;
    } else {
        // One BEL per beep, as the PC rings each; a flood beyond the cap is one long ring anyway.
        uint32_t rung = video.bell_count - r.bell_count;
        out.append(std::min<uint32_t>(rung, MAX_BELLS_PER_FRAME), '\a');
        r.bell_count = video.bell_count;
    }
}
