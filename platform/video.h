// The emulated PC's video adapter: text modes, the cell buffer, the hardware cursor, and the
// console services (the BIOS video calls and the console driver over them) that the screen
// writer relies on. The adapter knows nothing of terminals; a host reads it to show it.
#pragma once

#include <cstddef>
#include <cstdint>

// Console mode numbers.
constexpr int16_t MODE_TEXT40 = 1;       // colour text, 40 x 25
constexpr int16_t MODE_TEXT80 = 3;       // colour text, 80 x 25
constexpr int16_t MODE_TEXT80_TALL = 64; // colour text with the 8x8 font: 43 rows (EGA), 50 (VGA)
constexpr int16_t MODE_MONO = 7;         // monochrome text; never set here

// The sixteen text colours of the VGA's default palette, as 0xRRGGBB.
inline constexpr uint32_t VGA_PALETTE[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr int MAX_TEXT_ROWS = 50;
constexpr int MAX_TEXT_COLUMNS = 80;

// What kind of display adapter the PC has: it decides what the 8x8 font gives.
enum class VideoCard : uint8_t { cga, ega, vga };

struct Cell {
    uint8_t glyph;
    uint8_t attribute;
};

struct VideoAdapter {
    VideoCard card;
    uint8_t bios_mode; // the BIOS text mode, 1 or 3; the 8x8 font only changes the row count
    int16_t rows;
    int16_t columns;
    int16_t cursor_row; // hardware cursor, 0-based, always on screen
    int16_t cursor_column;
    uint8_t cursor_start; // scan lines; a start with bit 5 set hides the cursor
    uint8_t cursor_end;
    uint8_t console_attribute; // used by console_clear and by scrolling
    uint8_t start_attribute;   // the console attribute at power-on, brought back by mode sets
    uint32_t bell_count;       // every BEL so far; a host rings once per new count
    uint32_t mode_count;       // every mode switch or font load so far
    // Counts each row's changes: a host compares them with those it saw last to find the rows
    // to look at. A cell written again as it was is no change. Whoever writes cells directly
    // counts the change too.
    uint32_t row_changes[MAX_TEXT_ROWS];
    // Last, so that a screen of 25 rows keeps to the first pages of the record.
    Cell cells[MAX_TEXT_ROWS][MAX_TEXT_COLUMNS]; // only rows x columns are in use
};

// The adapter as the host sees it.
const VideoAdapter& video_adapter();

// Puts the PC in the state a DOS prompt leaves: mode 3, 80 x 25, blank in attribute 7, cursor
// at the top left with the normal shape. The program starts in this state; tests call it to
// start a fresh run, choosing the card.
void video_power_on(VideoCard card = VideoCard::vga);

// The console services. Coordinates of console_goto are 1-based.
struct ConsoleInfo {
    int16_t mode;
    int16_t rows;
    int16_t columns;
};

void video_write_cell(uint8_t ch, uint8_t attribute);
// A run of cells as the console driver writes a string: each glyph at the cursor, then the
// cursor asked to go to the next column after `column` on `row` (0-based, the screen writer's
// own count), exactly as count video_write_cell and console_goto calls would leave the adapter.
void video_write_run(const char* glyphs, size_t count, uint8_t attribute, int16_t column,
                     int16_t row);
void console_goto(int16_t x, int16_t y);
void console_control(uint8_t code);
void console_clear();
void console_set_attribute(uint8_t attribute);
void console_set_mode(int16_t mode);
ConsoleInfo console_query();
void console_cursor_lines(uint8_t start, uint8_t end);
