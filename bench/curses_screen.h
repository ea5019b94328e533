// ncurses drawing whole pictures on a file that stands in for the terminal, for comparison.
// Kept apart: its header's macros clash with the program's names.
#pragma once

#include <cstddef>
#include <string>

// One cell as the terminal shows it: a code point in a PC attribute, -1 for the terminal's own
// colours.
struct CursesCell {
    char32_t glyph;
    int attribute;
    bool operator==(const CursesCell&) const = default;
};

// Starts ncurses for a terminal of that size and type, at its best fair settings: the terminal's
// own colours for cells in them (use_default_colors), and its set-up and first clear sent before
// the first frame and not counted. Exits when ncurses does not know the terminal.
// colours: ncurses' colour number for each of the PC's sixteen colours (the same colours the
// program draws: 256-colour entries or 24-bit values where the type has them).
void curses_open(int rows, int columns, const char* term, const int (&colours)[16]);
// Draws rows x columns cells (row after row), places the cursor or hides it and leaves it where
// drawing left it, as kobcfg does, rings the bell when asked, and returns the bytes that ncurses
// sent for it.
std::string curses_draw(const CursesCell* cells, bool cursor_visible, int cursor_row,
                        int cursor_column, bool bell);
void curses_close();
std::string curses_version_text();
