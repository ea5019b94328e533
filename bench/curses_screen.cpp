#include "bench/curses_screen.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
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

constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// One pair per PC attribute, made when first used.
short colour_pair(int attribute) {
    if (attribute < 0)
        return 0;
    int pair = (attribute & 0x7F) + 1;
    int foreground = PC_TO_ANSI[attribute & 7] + ((attribute & 8) != 0 ? 8 : 0);
    init_pair(static_cast<short>(pair), static_cast<short>(foreground),
              static_cast<short>(PC_TO_ANSI[(attribute >> 4) & 7]));
    return static_cast<short>(pair);
}

long output_size() {
    std::fflush(curses.output);
    struct stat info {};
    fstat(fileno(curses.output), &info);
    return info.st_size;
}

} // namespace

void curses_open(int rows, int columns, const char* term) {
    setenv("LINES", std::to_string(rows).c_str(), 1);
    setenv("COLUMNS", std::to_string(columns).c_str(), 1);
    curses = Curses{std::tmpfile(), std::fopen("/dev/null", "r"), nullptr, rows, columns};
    curses.screen = newterm(term, curses.output, curses.input);
    if (curses.screen == nullptr) {
        std::fprintf(stderr, "ncurses knows no terminal %s\n", term);
        std::exit(1);
    }
    start_color();
    leaveok(stdscr, FALSE);
}

size_t curses_draw(const CursesCell* cells, bool cursor_visible, int cursor_row, int cursor_column,
                   bool bell) {
    long before = output_size();
    std::vector<cchar_t> row(static_cast<size_t>(curses.columns));
    for (int r = 0; r < curses.rows; ++r) {
        for (int c = 0; c < curses.columns; ++c) {
            const CursesCell& cell = cells[r * curses.columns + c];
            wchar_t text[2] = {static_cast<wchar_t>(cell.glyph), 0};
            attr_t blink = cell.attribute >= 0 && (cell.attribute & 0x80) != 0 ? A_BLINK : 0;
            setcchar(&row[static_cast<size_t>(c)], text, blink, colour_pair(cell.attribute),
                     nullptr);
        }
        mvwadd_wchnstr(stdscr, r, 0, row.data(), curses.columns);
    }
    curs_set(cursor_visible ? 1 : 0);
    if (cursor_visible)
        wmove(stdscr, cursor_row, cursor_column);
    wrefresh(stdscr);
    if (bell)
        beep();
    return static_cast<size_t>(output_size() - before);
}

void curses_close() {
    endwin();
    delscreen(curses.screen);
    std::fclose(curses.output);
    std::fclose(curses.input);
}

std::string curses_version_text() {
    return curses_version();
}
