// Bytes sent to the terminal for each frame of a scripted session on the emulated PC: ours, the
// least any renderer could send, a naive full repaint, and ncurses drawing the same pictures
// through its own optimiser. All four see the same frames in the same run.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/curses_screen.h"
#include "program/main_routine.h"
#include "support/script_host.h"
#include "terminal/colours.h"
#include "terminal/cp437.h"
#include "terminal/renderer.h"

namespace {

// A terminal big enough for the tallest mode.
constexpr int TERMINAL_ROWS = 50;
constexpr int TERMINAL_COLUMNS = 80;
constexpr const char* TERM_NAME = "xterm-256color";
constexpr ColourDepth DEPTH = ColourDepth::ansi16; // what that TERM gives the real program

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
// own colours outside the PC's screen.
using Shown = CursesCell;

struct Picture {
    Shown cells[TERMINAL_ROWS][TERMINAL_COLUMNS];
    bool cursor_visible;
    int cursor_row;
    int cursor_column;
    uint32_t bells;
};

char32_t codepoint(uint8_t glyph) {
    return glyph == 255 ? U' ' : CP437_CODEPOINTS[glyph];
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

size_t forward_move_size(int distance) {
    return distance == 1 ? 3 : 3 + decimal_size(distance);
}

// SGR parameters that must change to go from one attribute to the next; from an unknown state
// (from = -2) both colours and the blink, from or to the terminal's own colours a reset.
size_t colour_change_size(int from, int to) {
    if (to < 0)
        return 3; // ESC [ m
    int foreground = to & 0x0F;
    int background = (to >> 4) & 0x07;
    bool blink = (to & 0x80) != 0;
    bool whole = from < 0;
    size_t params = 0;
    size_t count = 0;
    auto add = [&](size_t size) {
        params += size;
        ++count;
    };
    if (whole || (from & 0x0F) != foreground)
        add(2);
    if (whole || ((from >> 4) & 0x07) != background)
        add(2);
    if (whole ? blink : ((from & 0x80) != 0) != blink)
        add(blink ? 1 : 2);
    return count == 0 ? 0 : 3 + params + (count - 1);
}

// The terminal's state between frames: its colours (-2 unknown) and its cursor (-1 unknown).
struct TerminalState {
    int attribute;
    int cursor_row;
    int cursor_column;
};

// Every changed cell's glyph, one move per run of changed cells (or the cells it jumps over,
// when writing them again is shorter), the colour changes the runs need, the cursor's place and
// visibility when they change, and the bell. The terminal starts blank in its own colours.
size_t minimum_bytes(const Picture& before, const Picture& after, TerminalState& state) {
    size_t total = 0;
    int& attribute = state.attribute;
    int& cursor_row = state.cursor_row;
    int& cursor_column = state.cursor_column;
    for (int r = 0; r < TERMINAL_ROWS; ++r) {
        for (int c = 0; c < TERMINAL_COLUMNS; ++c) {
            const Shown& cell = after.cells[r][c];
            if (before.cells[r][c] == cell)
                continue;
            if (cursor_row != r || cursor_column != c) {
                size_t move = absolute_move_size(r, c);
                if (cursor_row == r && cursor_column < c) {
                    move = std::min(move, forward_move_size(c - cursor_column));
                    size_t again = 0;
                    bool plain = true;
                    for (int k = cursor_column; k < c; ++k) {
                        plain = plain && after.cells[r][k].attribute == attribute;
                        again += utf8_size(after.cells[r][k].glyph);
                    }
                    if (plain)
                        move = std::min(move, again);
                }
                total += move;
            }
            if (cell.attribute != attribute)
                total += colour_change_size(attribute, cell.attribute);
            attribute = cell.attribute;
            total += utf8_size(cell.glyph);
            cursor_row = r;
            cursor_column = c + 1;
            if (cursor_column >= TERMINAL_COLUMNS) // wrapped or not: unknown
                cursor_row = cursor_column = -1;
        }
    }
    if (after.cursor_visible &&
        (cursor_row != after.cursor_row || cursor_column != after.cursor_column)) {
        size_t move = absolute_move_size(after.cursor_row, after.cursor_column);
        if (cursor_row == after.cursor_row && cursor_column < after.cursor_column)
            move = std::min(move, forward_move_size(after.cursor_column - cursor_column));
        total += move;
    }
    if (after.cursor_visible) {
        cursor_row = after.cursor_row;
        cursor_column = after.cursor_column;
    }
    if (before.cursor_visible != after.cursor_visible)
        total += 6; // ESC [ ? 25 h or l
    if (before.bells != after.bells)
        total += 1;
    return total;
}

// Home, clear, then every cell of the PC's screen row by row, a full colour change wherever
// the attribute changes, and the cursor.
size_t naive_bytes(const VideoAdapter& video) {
    size_t total = 7; // ESC [ H ESC [ 2 J
    int attribute = -1;
    for (int r = 0; r < std::min<int>(video.rows, TERMINAL_ROWS); ++r) {
        total += absolute_move_size(r, 0);
        for (int c = 0; c < std::min<int>(video.columns, TERMINAL_COLUMNS); ++c) {
            const Cell& cell = video.cells[r][c];
            if (cell.attribute != attribute)
                total += 3 + sgr_parameters(cell.attribute, DEPTH).size();
            attribute = cell.attribute;
            total += utf8_size(codepoint(cell.glyph));
        }
    }
    if (cursor_shown(video))
        total += absolute_move_size(video.cursor_row, video.cursor_column);
    return total + 6; // ESC [ ? 25 h or l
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

// The goals: toggles within 1.2x of the minimum, full redraws within 1.3x, never above ncurses.
std::string verdict(Kind kind, size_t ours, size_t minimum, size_t curses) {
    double bound = kind == Kind::toggle ? 1.2 : kind == Kind::redraw ? 1.3 : 0;
    bool within = bound == 0 || static_cast<double>(ours) <= bound * static_cast<double>(minimum);
    bool below_curses = ours <= curses;
    if (within && below_curses)
        return "ok";
    std::string missed = within ? "" : "above " + fixed(bound, 1) + "x min";
    if (!below_curses)
        missed += std::string(missed.empty() ? "" : ", ") + "above ncurses";
    return "MISSED: " + missed;
}

} // namespace

int main() {
    std::setlocale(LC_ALL, "C.UTF-8");
    std::vector<Step> steps = session();
    std::vector<VideoAdapter> frames = record_frames(steps);

    static Renderer renderer{};
    renderer_invalidate(renderer);
    RenderOptions options{DEPTH, true, true, terminal_kind(TERM_NAME, nullptr).bce};
    curses_open(TERMINAL_ROWS, TERMINAL_COLUMNS, TERM_NAME);

    Table table{{"#", "frame", "kind", "ours", "minimum", "ours/min", "naive", "ncurses",
                 "ours/ncurses", "goal"},
                {}};
    size_t sums[4] = {};
    // A blank terminal in its own colours, cursor shown, no bell rung yet.
    Picture previous{};
    for (auto& row : previous.cells)
        for (Shown& cell : row)
            cell = Shown{U' ', -1};
    previous.cursor_visible = true;
    previous.bells = frames.empty() ? 0 : frames[0].bell_count;
    TerminalState state{-2, -1, -1};
    for (size_t i = 0; i < frames.size(); ++i) {
        std::string out;
        render_frame(renderer, frames[i], TERMINAL_ROWS, TERMINAL_COLUMNS, options, out);
        Picture picture = picture_of(frames[i]);
        size_t minimum = minimum_bytes(previous, picture, state);
        size_t naive = naive_bytes(frames[i]);
        bool bell = picture.bells != previous.bells;
        size_t by_curses = curses_draw(&picture.cells[0][0], picture.cursor_visible,
                                       picture.cursor_row, picture.cursor_column, bell);
        previous = picture;
        const char* name = i == 0 ? "load error screen" : steps[i - 1].frame;
        Kind kind = i == 0 ? Kind::redraw : steps[i - 1].kind;
        table.rows.push_back({std::to_string(i), name, kind_name(kind), std::to_string(out.size()),
                              std::to_string(minimum), ratio(out.size(), minimum),
                              std::to_string(naive), std::to_string(by_curses),
                              ratio(out.size(), by_curses),
                              verdict(kind, out.size(), minimum, by_curses)});
        size_t values[4] = {out.size(), minimum, naive, by_curses};
        for (int k = 0; k < 4; ++k)
            sums[k] += values[k];
    }
    curses_close();
    table.rows.push_back({"", "whole session", "", std::to_string(sums[0]), std::to_string(sums[1]),
                          ratio(sums[0], sums[1]), std::to_string(sums[2]), std::to_string(sums[3]),
                          ratio(sums[0], sums[3]), ""});
    print_table(
        "Bytes per frame", table,
        {"Terminal " + std::to_string(TERMINAL_COLUMNS) + "x" + std::to_string(TERMINAL_ROWS) +
             ", TERM=" + TERM_NAME + ", UTF-8; the defaults (no KOB.CFG).",
         "minimum: each changed cell's UTF-8 bytes, one cursor move per run of changed cells "
         "(or the skipped cells again when shorter), only the colour parameters that change, "
         "the cursor's place and visibility when they change, the bell.",
         "naive: clear, every cell of the PC's screen, a full colour change at every change of "
         "attribute, the cursor.",
         "ncurses: " + curses_version_text() +
             " drawing the same pictures (newterm on a file, its own optimiser).",
         "Below the minimum: erasing runs of blanks in their background colour (ED, EL, ECH) "
         "and cursor steps from where the cursor is cost less than what the minimum counts; "
         "kobcfg and ncurses both use them."});
    return 0;
}
