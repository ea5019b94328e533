// Bytes sent to the terminal for each frame of a scripted session on the emulated PC: ours, a
// lower bound for any renderer, a naive full repaint, and ncurses drawing the same pictures
// through its own optimiser, on a terminal type with back-colour erase and one without. All see
// the same frames in the same run.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/curses_screen.h"
#include "program/main_routine.h"
#include "support/script_host.h"
#include "terminal/colours.h"
#include "terminal/cp437.h"
#include "terminal/renderer.h"
#include "terminal/terminal_identity.h"

// Heap allocations, counted while the renderer draws a frame.
namespace {
size_t allocations = 0;
}

void* operator new(size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

// A terminal big enough for the tallest mode.
constexpr int TERMINAL_ROWS = 50;
constexpr int TERMINAL_COLUMNS = 80;

enum class Kind { toggle, redraw, edit };

struct Step {
    const char* frame; // the frame this step's keys bring up
    Kind kind;
    KeyStep keys;
};

// Under the defaults: the load error screen, then the menu and its dialogs.
std::vector<Step> session() {
    std::vector<Step> steps{
        {"first menu", Kind::redraw, {KEY_ENTER}},
        {"toggle a", Kind::toggle, typed("a")},
        {"toggle c", Kind::toggle, typed("c")},
        {"toggle d", Kind::toggle, typed("d")},
        {"list edit opens (5)", Kind::redraw, typed("5")},
    };
    for (char c : std::string(",LOG"))
        steps.push_back({"list edit: type", Kind::edit, typed(std::string(1, c))});
    std::vector<Step> rest{
        {"list edit returns", Kind::redraw, {KEY_ENTER}},
        {"colours: which colour", Kind::redraw, typed("e")},
        {"colours: background", Kind::redraw, typed("2")},
        {"colours: foreground", Kind::redraw, typed("2")},
        {"colours: back to menu", Kind::redraw, typed("f")},
        {"remap F9: dialog", Kind::redraw, {KEY_F9}},
        {"remap: type 4", Kind::edit, typed("4")},
        {"remap: type 0", Kind::edit, typed("0")},
        {"remap returns", Kind::redraw, {KEY_ENTER}},
        {"40 columns (1)", Kind::redraw, typed("1")},
        {"80 columns (1)", Kind::redraw, typed("1")},
        {"50 rows (2)", Kind::redraw, typed("2")},
        {"25 rows (2)", Kind::redraw, typed("2")},
        {"save question (Esc)", Kind::edit, {KEY_ESC}},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

std::vector<VideoAdapter> record_frames(const std::vector<Step>& steps) {
    std::vector<KeyStep> keys;
    for (const Step& step : steps)
        keys.push_back(step.keys);
    keys.push_back(typed("n")); // the answer ends the run without another frame
    ScratchFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    unsetenv("PATH");
    script_start(keys);
    run_program();
    std::filesystem::current_path(previous);
    std::vector<VideoAdapter> frames;
    for (const Snapshot& snapshot : script_snapshots())
        frames.push_back(snapshot.video);
    return frames;
}

// What the terminal shows in one cell: a code point in an attribute, -1 for the terminal's
// own colours outside the PC's screen. The PC's three blank glyphs all show as a space.
using Shown = CursesCell;

struct Picture {
    Shown cells[TERMINAL_ROWS][TERMINAL_COLUMNS];
    bool cursor_visible;
    int cursor_row;
    int cursor_column;
    uint32_t bells;
};

char32_t codepoint(uint8_t glyph) {
    return cp437_blank(glyph) ? U' ' : CP437_CODEPOINTS[glyph];
}

bool cursor_shown(const VideoAdapter& video) {
    return (video.cursor_start & 0x20) == 0 && video.cursor_row < TERMINAL_ROWS &&
           video.cursor_column < TERMINAL_COLUMNS;
}

Picture picture_of(const VideoAdapter& video) {
    Picture picture{};
    for (int r = 0; r < TERMINAL_ROWS; ++r)
        for (int c = 0; c < TERMINAL_COLUMNS; ++c)
            picture.cells[r][c] =
                r < video.rows && c < video.columns
                    ? Shown{codepoint(video.cells[r][c].glyph), video.cells[r][c].attribute}
                    : Shown{U' ', -1};
    picture.cursor_visible = cursor_shown(video);
    picture.cursor_row = video.cursor_row;
    picture.cursor_column = video.cursor_column;
    picture.bells = video.bell_count;
    return picture;
}

size_t utf8_size(char32_t glyph) {
    std::string bytes;
    append_utf8(bytes, glyph);
    return bytes.size();
}

size_t decimal_size(int value) {
    return std::to_string(value).size();
}

// The shortest absolute move: ESC [ H, ESC [ r H or ESC [ r ; c H.
size_t absolute_move_size(int row, int column) {
    if (column == 0)
        return row == 0 ? 3 : 3 + decimal_size(row + 1);
    return 4 + decimal_size(row + 1) + decimal_size(column + 1);
}

// The fewest bytes of any SGR that ends in this attribute, from whatever colours were set before:
// ESC [ m for the terminal's own, else one parameter (blink on is "5", a colour two digits).
size_t cheapest_colour_change(int attribute) {
    if (attribute < 0)
        return 3;
    return (attribute & 0x80) != 0 ? 4 : 5;
}

// What the floor knows of the terminal between frames: where the cursor is (-1 unknown) and which
// attributes the terminal may have set now (unknown: any of them; empty list and unknown).
struct TerminalState {
    std::vector<int> attributes;
    bool attribute_known = false;
    int cursor_row = -1;
    int cursor_column = -1;
};

// A run of equal cells to print: the changed ones cost their bytes, or one glyph and a REP.
size_t run_cost(size_t changed, size_t glyph, bool rep) {
    return rep && changed > 1 ? std::min(changed * glyph, glyph + 4) : changed * glyph;
}

// A lower bound on the bytes of any sequence that brings the terminal from before to after with
// the controls the terminal type offers other than scrolling and inserting or deleting lines
// (neither program sends those: checked on every frame).
// - Each changed cell that is not a blank an erase can make must be printed: its UTF-8 bytes, or
//   for a row of equal cells one glyph and a REP of four bytes at least; or, where the row held
//   the same cell in another column, shifted there by inserting or deleting characters: three
//   bytes at least for the row.
// - Every run of printed cells that does not begin where the cursor is needs a byte at least
//   (CR, LF, BS, HT), and so does the cursor where it must be shown.
// - Every attribute the cells that no shift can bring need, one SGR of the fewest bytes that reach
//   it, but for one the terminal may have already.
// - The blanks an erase can make: three bytes (one ED, EL or ECH), or one a blank if fewer.
// - The cursor's visibility switched, six bytes; the bell, one.
size_t floor_bytes(const Picture& before, const Picture& after, bool bce, bool rep,
                   TerminalState& state) {
    size_t total = 0;
    size_t erasable = 0;
    std::vector<int> needed;
    int row = state.cursor_row;
    int column = state.cursor_column;
    for (int r = 0; r < TERMINAL_ROWS; ++r) {
        const Shown* was = before.cells[r];
        const Shown* now = after.cells[r];
        auto held = [was](const Shown& cell) {
            return std::find(was, was + TERMINAL_COLUMNS, cell) != was + TERMINAL_COLUMNS;
        };
        size_t plain = 0;
        size_t shifted = 3;
        bool any_held = false;
        int plain_row = row;
        int plain_column = column;
        for (int c = 0; c < TERMINAL_COLUMNS;) {
            const Shown& cell = now[c];
            if (was[c] == cell) {
                ++c;
                continue;
            }
            if (cell.glyph == U' ' && (cell.attribute < 0 || bce)) {
                ++erasable;
                ++c;
                continue;
            }
            int end = c;
            size_t changed = 0;
            while (end < TERMINAL_COLUMNS && now[end] == cell) {
                changed += was[end] == cell ? 0 : 1;
                ++end;
            }
            size_t glyph = utf8_size(cell.glyph);
            plain += run_cost(changed, glyph, rep);
            if (held(cell)) {
                any_held = true;
            } else {
                shifted += run_cost(changed, glyph, rep);
                if (std::find(needed.begin(), needed.end(), cell.attribute) == needed.end())
                    needed.push_back(cell.attribute);
            }
            int first = c;
            while (was[first] == cell)
                ++first;
            int last = end - 1;
            while (was[last] == cell)
                --last;
            bool unknown = plain_row < 0;
            bool wrapped = plain_column >= TERMINAL_COLUMNS && first == 0 && plain_row == r - 1;
            if (!unknown && !(plain_row == r && plain_column == first) && !wrapped)
                plain += 1;
            plain_row = r;
            plain_column = last + 1;
            c = end;
        }
        if (any_held && shifted < plain) {
            total += shifted;
            row = column = -1; // wherever the shifts left it
        } else {
            total += plain;
            row = plain_row;
            column = plain_column;
        }
    }
    size_t colours = 0;
    size_t already = 0;
    for (int attribute : needed) {
        size_t cost = cheapest_colour_change(attribute);
        colours += cost;
        bool maybe_set = !state.attribute_known ||
                         std::find(state.attributes.begin(), state.attributes.end(), attribute) !=
                             state.attributes.end();
        if (maybe_set)
            already = std::max(already, cost);
    }
    total += colours - already;
    if (!needed.empty()) {
        state.attributes = needed;
        state.attribute_known = true;
    }
    total += std::min<size_t>(erasable, 3);
    if (after.cursor_visible) {
        if (row != after.cursor_row || column != after.cursor_column)
            total += row < 0 ? 0 : 1;
        row = after.cursor_row;
        column = after.cursor_column;
    } else {
        row = column = -1; // a hidden cursor may have been left anywhere
    }
    state.cursor_row = row;
    state.cursor_column = column;
    if (before.cursor_visible != after.cursor_visible)
        total += 6; // ESC [ ? 25 h or l
    if (before.bells != after.bells)
        total += 1;
    return total;
}

// Home, clear, then every cell of the PC's screen row by row, a full colour change wherever
// the attribute changes, and the cursor.
size_t naive_bytes(const VideoAdapter& video, ColourDepth depth) {
    size_t total = 7; // ESC [ H ESC [ 2 J
    int attribute = -1;
    for (int r = 0; r < std::min<int>(video.rows, TERMINAL_ROWS); ++r) {
        total += absolute_move_size(r, 0);
        for (int c = 0; c < std::min<int>(video.columns, TERMINAL_COLUMNS); ++c) {
            const Cell& cell = video.cells[r][c];
            if (cell.attribute != attribute)
                total += sgr_sequence(cell.attribute, depth).size();
            attribute = cell.attribute;
            total += utf8_size(codepoint(cell.glyph));
        }
    }
    if (cursor_shown(video))
        total += absolute_move_size(video.cursor_row, video.cursor_column);
    return total + 6; // ESC [ ? 25 h or l
}

// Whether the bytes scroll or insert or delete lines: CSI L, M, S, T, a scroll region (CSI r),
// IND or RI. The floor leaves these out, so it holds only where they are not used.
bool moves_cells(const std::string& bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\x1b')
            continue;
        if (bytes[i + 1] == 'D' || bytes[i + 1] == 'M')
            return true;
        if (bytes[i + 1] != '[')
            continue;
        size_t k = i + 2;
        while (k < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[k])) ||
                                    bytes[k] == ';' || bytes[k] == '?' || bytes[k] == '>'))
            ++k;
        if (k < bytes.size() && bytes[i + 2] != '?' && std::strchr("LMSTr", bytes[k]) != nullptr)
            return true;
    }
    return false;
}

const char* kind_name(Kind kind) {
    switch (kind) {
    case Kind::toggle:
        return "toggle";
    case Kind::redraw:
        return "redraw";
    case Kind::edit:
        return "edit";
    }
    return "";
}

// ncurses' colour numbers for the PC's sixteen colours at a depth: the same colours as ours.
void curses_colours(ColourDepth depth, int (&colours)[16]) {
    constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int c = 0; c < 16; ++c) {
        if (depth == ColourDepth::direct) {
            colours[c] = static_cast<int>(pc_rgb(c));
        } else if (depth == ColourDepth::ansi256) { // "0;38;5;N;48;5;M"
            std::string sgr = sgr_parameters(static_cast<uint8_t>(c), depth);
            colours[c] = std::atoi(sgr.c_str() + std::strlen("0;38;5;"));
        } else {
            colours[c] = PC_TO_ANSI[c & 7] + (c >= 8 ? 8 : 0);
        }
    }
}

// The rows of the PC's screen whose cells differ from the frame before.
int rows_changed(const VideoAdapter& before, const VideoAdapter& after) {
    int changed = 0;
    for (int r = 0; r < std::min<int>(after.rows, TERMINAL_ROWS); ++r)
        for (int c = 0; c < after.columns; ++c)
            if (before.cells[r][c].glyph != after.cells[r][c].glyph ||
                before.cells[r][c].attribute != after.cells[r][c].attribute) {
                ++changed;
                break;
            }
    return changed;
}

struct SessionResult {
    size_t ours = 0;
    size_t floor = 0;
    size_t naive = 0;
    size_t curses = 0;
    bool cells_moved = false;
    bool below_floor = false;     // a frame drawn in fewer bytes than the floor: the floor is wrong
    size_t first_allocations = 0; // in the first frame, which sizes the buffers kept
    size_t most_allocations = 0;  // in any later frame
    int unchanged_rows_looked = 0; // rows looked at that had not changed, screen size kept
    int most_rows_looked = 0;      // in a frame of one changed row
};

// Every frame of the session on one terminal type, ours and ncurses side by side.
SessionResult run_on(const char* term, const char* curses_term, const TerminalIdentity& identity,
                     const std::vector<Step>& steps, const std::vector<VideoAdapter>& frames) {
    static Renderer renderer{};
    renderer = Renderer{};
    renderer_invalidate(renderer);
    TerminalKind kind = terminal_kind(term, nullptr);
    bool rep = std::string(term).starts_with("xterm");
    RenderOptions options{kind.depth, true, kind.cursor_styles, kind.bce};
    options.repeat = terminal_abilities(identity, term).repeat; // as the program decides
    int colours[16];
    curses_colours(kind.depth, colours);
    curses_open(TERMINAL_ROWS, TERMINAL_COLUMNS, curses_term, colours);

    Table table{{"#", "frame", "kind", "ours", "allocations", "rows changed", "rows looked at",
                 "floor", "ours/floor", "naive", "ncurses", "ours/ncurses"},
                {}};
    SessionResult sums;
    // A blank terminal in its own colours, cursor shown, no bell rung yet.
    Picture previous{};
    for (auto& row : previous.cells)
        for (Shown& cell : row)
            cell = Shown{U' ', -1};
    previous.cursor_visible = true;
    previous.bells = frames.empty() ? 0 : frames[0].bell_count;
    TerminalState state;
    for (size_t i = 0; i < frames.size(); ++i) {
        // As the program keeps its frame: room for two bytes a cell, reserved once.
        static std::string out;
        out.clear();
        out.reserve(2 * MAX_TEXT_ROWS * MAX_TEXT_COLUMNS);
        size_t allocations_before = allocations;
        render_frame(renderer, frames[i], TERMINAL_ROWS, TERMINAL_COLUMNS, options, out);
        size_t frame_allocations = allocations - allocations_before;
        if (i == 0)
            sums.first_allocations = frame_allocations;
        else
            sums.most_allocations = std::max(sums.most_allocations, frame_allocations);
        // The first frame and a new screen size look at every row, as they must.
        bool same_size = i > 0 && frames[i].rows == frames[i - 1].rows &&
                         frames[i].columns == frames[i - 1].columns;
        int changed = same_size ? rows_changed(frames[i - 1], frames[i]) : frames[i].rows;
        if (same_size)
            sums.unchanged_rows_looked += std::max(0, renderer.rows_looked - changed);
        if (same_size && changed == 1)
            sums.most_rows_looked = std::max(sums.most_rows_looked, renderer.rows_looked);
        Picture picture = picture_of(frames[i]);
        size_t floor = floor_bytes(previous, picture, kind.bce, rep, state);
        size_t naive = naive_bytes(frames[i], kind.depth);
        bool bell = picture.bells != previous.bells;
        std::string by_curses = curses_draw(&picture.cells[0][0], picture.cursor_visible,
                                            picture.cursor_row, picture.cursor_column, bell);
        sums.cells_moved = sums.cells_moved || moves_cells(out) || moves_cells(by_curses);
        sums.below_floor = sums.below_floor || out.size() < floor || by_curses.size() < floor;
        previous = picture;
        const char* name = i == 0 ? "load error screen" : steps[i - 1].frame;
        Kind frame_kind = i == 0 ? Kind::redraw : steps[i - 1].kind;
        table.rows.push_back({std::to_string(i), name, kind_name(frame_kind),
                              std::to_string(out.size()), std::to_string(frame_allocations),
                              same_size ? std::to_string(changed) : "all (new size)",
                              std::to_string(renderer.rows_looked), std::to_string(floor),
                              ratio(out.size(), floor), std::to_string(naive),
                              std::to_string(by_curses.size()),
                              ratio(out.size(), by_curses.size())});
        sums.ours += out.size();
        sums.floor += floor;
        sums.naive += naive;
        sums.curses += by_curses.size();
    }
    curses_close();
    table.rows.push_back({"", "whole session", "", std::to_string(sums.ours), "", "", "",
                          std::to_string(sums.floor), ratio(sums.ours, sums.floor),
                          std::to_string(sums.naive), std::to_string(sums.curses),
                          ratio(sums.ours, sums.curses)});
    print_table(std::string("Bytes per frame, TERM=") + term +
                    (kind.bce ? " (erases in the background colour)" : " (no back-colour erase)") +
                    ", ncurses as " + curses_term,
                table);
    return sums;
}

} // namespace

int main() {
    std::setlocale(LC_ALL, "C.UTF-8");
    print_machine();
    std::vector<Step> steps = session();
    std::vector<VideoAdapter> frames = record_frames(steps);

    struct Terminal {
        const char* term;
        const char* curses_term;   // the type ncurses draws the same colours with
        TerminalIdentity identity; // its answer, as the pseudo-terminal benchmarks give it
        double goal;               // whole session against ncurses
    };
    // kitty's own type gives ncurses only 256 colours; its direct-colour type gives it ours.
    const Terminal terminals[] = {{"xterm-256color", "xterm-256color", {true, 41, 379}, 0.7},
                                  {"xterm-kitty", "kitty-direct", {true, 1, 4000}, 0.85}};
    Table summary{{"TERM", "bce", "colours", "ours", "floor", "ours/floor", "ncurses",
                   "ours/ncurses", "goal", "verdict", "allocations, first frame / most later",
                   "goal", "unchanged rows looked at / most rows for one changed", "goal"},
                  {}};
    bool cells_moved = false;
    bool below_floor = false;
    for (const Terminal& t : terminals) {
        SessionResult r = run_on(t.term, t.curses_term, t.identity, steps, frames);
        cells_moved = cells_moved || r.cells_moved;
        below_floor = below_floor || r.below_floor;
        bool bce = terminal_kind(t.term, nullptr).bce;
        bool met = static_cast<double>(r.ours) <= t.goal * static_cast<double>(r.curses);
        ColourDepth depth = terminal_kind(t.term, nullptr).depth;
        summary.rows.push_back(
            {t.term, bce ? "yes" : "no",
             depth == ColourDepth::direct    ? "24-bit"
             : depth == ColourDepth::ansi256 ? "256"
                                             : "16",
             std::to_string(r.ours), std::to_string(r.floor), ratio(r.ours, r.floor),
             std::to_string(r.curses), ratio(r.ours, r.curses),
             "<= " + fixed(t.goal, 2) + "x ncurses", met ? "ok" : "MISSED",
             std::to_string(r.first_allocations) + " / " + std::to_string(r.most_allocations),
             r.most_allocations == 0 ? "none per frame: ok" : "none per frame: MISSED",
             std::to_string(r.unchanged_rows_looked) + " / " + std::to_string(r.most_rows_looked),
             r.unchanged_rows_looked == 0 ? "only changed rows: ok" : "only changed rows: MISSED"});
    }
    print_table(
        "Bytes, whole scripted session (" + std::to_string(frames.size()) + " frames)", summary,
        {"Terminal " + std::to_string(TERMINAL_COLUMNS) + "x" + std::to_string(TERMINAL_ROWS) +
             ", UTF-8; the defaults (no KOB.CFG). Ours with REP where the terminal's answer "
             "says it repeats glyphs, as the program decides: xterm-256color answered as xterm "
             "379, xterm-kitty as kitty 0.26.",
         "floor: a lower bound on the bytes of any sequence that draws the frame with the "
         "controls the terminal type offers other than scrolling and inserting or deleting "
         "lines: each changed cell that an erase cannot make printed (a row of equal cells as "
         "one glyph and a four-byte REP where the type has REP) or, where its row held it in "
         "another column, shifted by inserting or deleting characters (three bytes a row); a "
         "byte per run of printed cells not begun at the cursor; the cheapest SGR for each "
         "attribute needed but one the terminal may have; three bytes for all erased blanks; "
         "the cursor, its visibility and the bell.",
         std::string("Neither kobcfg nor ncurses scrolled or inserted or deleted lines in any "
                     "frame: ") +
             (cells_moved ? "NO, the floor does not hold" : "yes, so the floor holds for both") +
             "; no frame of either below its floor: " + (below_floor ? "NO" : "yes") + ".",
         "naive: clear, every cell of the PC's screen, a full colour change at every change of "
         "attribute, the cursor.",
         "ncurses: " + curses_version_text() +
             " drawing the same pictures in the same colours (newterm on a file, its own "
             "optimiser) at its best fair settings: use_default_colors, the cursor left where "
             "drawing leaves it when hidden, its set-up and first clear outside the frames. "
             "Neither colours the cursor (kobcfg does where the terminal can, not counted here).",
         "rows looked at: the rows the renderer compared with what the terminal shows; the "
         "first frame and a change of screen size look at every row. Goal: no unchanged row "
         "looked at in a frame of the same size (one row for a toggle).",
         "allocations: operator new while the renderer draws a frame into an output string "
         "reserved once, as the program keeps it; the first frame sizes the buffers the "
         "renderer keeps for its repaints."});
    return 0;
}
