// The video adapter and its console services, kept in one static record.
#include "platform/video.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t BIOS_BLANK_ATTRIBUTE = 0x07; // what a BIOS mode switch fills the screen with
constexpr uint8_t CURSOR_START_DEFAULT = 6;
constexpr uint8_t CURSOR_END_DEFAULT = 7;

// Blanks the whole buffer, not just the rows and columns in use, so that a later switch to a
// larger mode finds no old text there. Each row counts as changed even if it was blank already.
constexpr void fill(VideoAdapter& a, uint8_t attribute) {
    for (int r = 0; r < MAX_TEXT_ROWS; ++r) {
        for (int c = 0; c < MAX_TEXT_COLUMNS; ++c)
            a.cells[r][c] = Cell{' ', attribute};
        ++a.row_changes[r];
    }
}

// A BIOS mode switch: a blank screen in attribute 7, the cursor home with its default shape.
constexpr void reset_display(VideoAdapter& a, uint8_t bios_mode, int16_t rows, int16_t columns) {
    a.bios_mode = bios_mode;
    a.rows = rows;
    a.columns = columns;
    fill(a, BIOS_BLANK_ATTRIBUTE);
    a.cursor_row = 0;
    a.cursor_column = 0;
    a.cursor_start = CURSOR_START_DEFAULT;
    a.cursor_end = CURSOR_END_DEFAULT;
}

constexpr VideoAdapter power_on_state(VideoCard card) {
    VideoAdapter a{};
    a.card = card;
    reset_display(a, MODE_TEXT80, 25, 80);
    // The console attribute starts as the attribute under the cursor, without blink.
    a.start_attribute = a.cells[0][0].attribute & 0x7F;
    a.console_attribute = a.start_attribute;
    return a;
}

// The one adapter that the functions below share. Its initial value is a constant expression, so
// it is ready before any code runs.
VideoAdapter adapter = power_on_state(VideoCard::vga);

// Goes from the top down, so each row is copied before it is overwritten. With 25 rows, rows 1 to
// 24 move to 0 to 23 and row 24 is blanked in the console attribute, not in the attribute of the
// text around it.
void scroll_up() {
    for (int r = 1; r < adapter.rows; ++r) {
        for (int c = 0; c < adapter.columns; ++c)
            adapter.cells[r - 1][c] = adapter.cells[r][c];
        ++adapter.row_changes[r - 1];
    }
    for (int c = 0; c < adapter.columns; ++c)
        adapter.cells[adapter.rows - 1][c] = Cell{' ', adapter.console_attribute};
    ++adapter.row_changes[adapter.rows - 1];
}

bool same_cell(const Cell& a, const Cell& b) {
    return a.glyph == b.glyph && a.attribute == b.attribute;
}

} // namespace

const VideoAdapter& video_adapter() {
    return adapter;
}

void video_power_on(VideoCard card) {
    // The change counts go on from where they were, so that a host sees every row as changed.
    uint32_t counts[MAX_TEXT_ROWS];
    // Saved first because the assignment below replaces the whole record, counts included. A row
    // that stood at 41 ends at 42; the fresh record alone would put it at 1, which a host might
    // take for an old count.
    std::copy(adapter.row_changes, adapter.row_changes + MAX_TEXT_ROWS, counts);
    adapter = power_on_state(card);
    for (int r = 0; r < MAX_TEXT_ROWS; ++r)
        adapter.row_changes[r] = counts[r] + 1;
}

// Writes under the cursor and leaves the cursor there; moving on is up to the caller. An identical
// cell returns early, so that its row is not counted as changed.
void video_write_cell(uint8_t ch, uint8_t attribute) {
    Cell& cell = adapter.cells[adapter.cursor_row][adapter.cursor_column];
    if (same_cell(cell, Cell{ch, attribute}))
        return;
    cell = Cell{ch, attribute};
    ++adapter.row_changes[adapter.cursor_row];
}

void video_write_run(const char* glyphs, size_t count, uint8_t attribute, int16_t column,
                     int16_t row) {
    // The menus write every row on every key: one tight loop over the run, the cursor kept in
    // locals (a cell's bytes may alias anything), nothing called per glyph.
    const bool row_on_screen = row >= 0 && row < adapter.rows;
    const int columns = adapter.columns;
    int cursor_row = adapter.cursor_row;
    int cursor_column = adapter.cursor_column;
    for (size_t i = 0; i < count; ++i) {
        Cell& cell = adapter.cells[cursor_row][cursor_column];
        const auto glyph = static_cast<uint8_t>(glyphs[i]);
        if (cell.glyph != glyph || cell.attribute != attribute) {
            cell = Cell{glyph, attribute};
            ++adapter.row_changes[cursor_row];
        }
        column = static_cast<int16_t>(column + 1);
        if (row_on_screen && column >= 0 && column < columns) {
            cursor_column = column;
            cursor_row = row;
        }
    }
    adapter.cursor_row = static_cast<int16_t>(cursor_row);
    adapter.cursor_column = static_cast<int16_t>(cursor_column);
}

// A position off the screen is ignored and the cursor stays. On 80 x 25, (80, 25) gives column 79
// and row 24, while x = 81 does nothing. The unchecked indexing in video_write_cell relies on
// this.
void console_goto(int16_t x, int16_t y) {
    if (x < 1 || x > adapter.columns || y < 1 || y > adapter.rows)
        return;
    adapter.cursor_column = static_cast<int16_t>(x - 1);
    adapter.cursor_row = static_cast<int16_t>(y - 1);
}

void console_control(uint8_t code) {
    switch (code) {
    case '\r':
        adapter.cursor_column = 0;
        break;
    case '\n':
        // A line feed keeps the column. On the last row the text moves up instead and the cursor
        // stays where it is.
        if (adapter.cursor_row < adapter.rows - 1)
            ++adapter.cursor_row;
        else
            scroll_up();
        break;
    case '\b':
        if (adapter.cursor_column > 0)
            --adapter.cursor_column;
        break;
    case '\a':
        ++adapter.bell_count;
        break;
    default:
        break;
    }
}

void console_clear() {
    // A row at a time against a blank row: the library's wide compare and copy, where a loop of
    // cells cost a start-up some 60 000 instructions for its two clears.
    static_assert(sizeof(Cell) == 2, "cells are compared as bytes");
    Cell blank_row[MAX_TEXT_COLUMNS];
    std::fill_n(blank_row, MAX_TEXT_COLUMNS, Cell{' ', adapter.console_attribute});
    const size_t bytes = sizeof(Cell) * static_cast<size_t>(adapter.columns);
    for (int r = 0; r < adapter.rows; ++r) {
        if (std::memcmp(adapter.cells[r], blank_row, bytes) != 0) {
            std::memcpy(adapter.cells[r], blank_row, bytes);
            ++adapter.row_changes[r];
        }
    }
    adapter.cursor_row = 0;
    adapter.cursor_column = 0;
}

void console_set_attribute(uint8_t attribute) {
    adapter.console_attribute = attribute;
}

void console_set_mode(int16_t mode) {
    // Asking for the mode already set does nothing at all: the screen is not cleared and the
    // console attribute is kept.
    if (mode == console_query().mode)
        return;
    switch (mode) {
    case MODE_TEXT40:
        reset_display(adapter, MODE_TEXT40, 25, 40);
        ++adapter.mode_count;
        break;
    case MODE_TEXT80:
        reset_display(adapter, MODE_TEXT80, 25, 80);
        ++adapter.mode_count;
        break;
    case MODE_TEXT80_TALL:
        // The 8x8 font needs an EGA or better; it keeps the BIOS mode and its width.
        if (adapter.card != VideoCard::cga) {
            // Characters 8 lines high fit 43 times into the EGA's 350 scan lines and 50 times into
            // the VGA's 400.
            int16_t rows = adapter.card == VideoCard::ega ? 43 : 50;
            reset_display(adapter, adapter.bios_mode, rows, adapter.columns);
            ++adapter.mode_count;
        }
        break;
    default:
        break;
    }
    // Also reached when the display was left alone, by an unknown mode or by the tall mode on a
    // CGA.
    adapter.console_attribute = adapter.start_attribute;
}

// The tall mode is worked out, not stored, since the 8x8 font leaves bios_mode as it was:
// bios_mode 3 with 50 rows is reported as mode 64, and with 25 rows as mode 3.
ConsoleInfo console_query() {
    bool tall = adapter.card != VideoCard::cga &&
                (adapter.bios_mode == 2 || adapter.bios_mode == 3) && adapter.rows != 25;
    if (tall)
        return ConsoleInfo{MODE_TEXT80_TALL, adapter.rows, adapter.columns};
    return ConsoleInfo{adapter.bios_mode, 25, adapter.columns};
}

void console_cursor_lines(uint8_t start, uint8_t end) {
    adapter.cursor_start = start;
    adapter.cursor_end = end;
}
