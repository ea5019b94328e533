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

// Starts ncurses for a terminal of that size and type; exits when ncurses does not know it.
void curses_open(int rows, int columns, const char* term);
// Draws rows x columns cells (row after row), places or hides the cursor, rings the bell when
// asked, and returns the bytes that ncurses sent for it.
size_t curses_draw(const CursesCell* cells, bool cursor_visible, int cursor_row, int cursor_column,
                   bool bell);
void curses_close();
std::string curses_version_text();
