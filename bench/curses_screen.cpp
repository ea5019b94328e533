/*
 * Runs ncurses on a temporary file in place of a terminal and returns the bytes it wrote for each
 * picture, measured as the growth of that file. There is one global session: curses_open comes
 * first, then the draws, then curses_close. ncurses remembers the screen between draws, so each
 * result depends on the pictures before it.
 */
#include "bench/curses_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <ncursesw/curses.h>

namespace {

struct Curses {
    FILE* output; // the terminal's stand-in: its growth is what ncurses sent
    FILE* input;
    SCREEN* screen;
    int rows;
    int columns;
};

Curses curses{};

int pc_colours[16];

// One pair per PC attribute, made when first used.
int colour_pair(int attribute) {
    if (attribute < 0)
        return 0;
    // The blink bit is masked off here and passed as A_BLINK when drawing. Adding 1 keeps pair 0
    // for the default colours: attribute 0x1F gives pair 32, colour 15 on colour 1.
    int pair = (attribute & 0x7F) + 1;
    init_extended_pair(pair, pc_colours[attribute & 0x0F], pc_colours[(attribute >> 4) & 7]);
    return pair;
}

long output_size() {
    // fstat sees only what has left the stdio buffer, so the flush must come first.
    std::fflush(curses.output);
    struct stat info {};
    fstat(fileno(curses.output), &info);
    return info.st_size;
}

std::string output_since(long start) {
    long end = output_size();
    std::string bytes(static_cast<size_t>(end - start), '\0');
    // pread leaves the file offset alone, so the next write still lands at the end. A short read
    // yields an empty string.
    if (pread(fileno(curses.output), bytes.data(), bytes.size(), start) !=
        static_cast<ssize_t>(bytes.size()))
        bytes.clear();
    return bytes;
}

} // namespace

void curses_open(int rows, int columns, const char* term, const int (&colours)[16]) {
    std::copy(colours, colours + 16, pc_colours);
    // Set before newterm, which cannot ask a plain file for its window size.
    setenv("LINES", std::to_string(rows).c_str(), 1);
    setenv("COLUMNS", std::to_string(columns).c_str(), 1);
    curses = Curses{std::tmpfile(), std::fopen("/dev/null", "r"), nullptr, rows, columns};
    curses.screen = newterm(term, curses.output, curses.input);
    if (curses.screen == nullptr) {
        std::fprintf(stderr, "ncurses knows no terminal %s\n", term);
        std::exit(1);
    }
    start_color();
    use_default_colors();
    leaveok(stdscr, FALSE);
    wrefresh(stdscr); // the set-up: not part of any frame
}

std::string curses_draw(const CursesCell* cells, bool cursor_visible, int cursor_row,
                        int cursor_column, bool bell) {
    long before = output_size();
    std::vector<cchar_t> row(static_cast<size_t>(curses.columns));
    for (int r = 0; r < curses.rows; ++r) {
        for (int c = 0; c < curses.columns; ++c) {
            const CursesCell& cell = cells[r * curses.columns + c];
            wchar_t text[2] = {static_cast<wchar_t>(cell.glyph), 0};
            attr_t blink = cell.attribute >= 0 && (cell.attribute & 0x80) != 0 ? A_BLINK : 0;
            int pair = colour_pair(cell.attribute);
            setcchar(&row[static_cast<size_t>(c)], text, blink, 0, &pair);
        }
        mvwadd_wchnstr(stdscr, r, 0, row.data(), curses.columns);
    }
    curs_set(cursor_visible ? 1 : 0);
    leaveok(stdscr, cursor_visible ? FALSE : TRUE); // a hidden cursor stays where drawing left it
    if (cursor_visible)
        wmove(stdscr, cursor_row, cursor_column);
    wrefresh(stdscr);
    if (bell)
        beep();
    return output_since(before);
}

void curses_close() {
    endwin();
    // endwin still writes to the output, so the streams are closed last.
    delscreen(curses.screen);
    std::fclose(curses.output);
    std::fclose(curses.input);
}

std::string curses_version_text() {
    return curses_version();
}
