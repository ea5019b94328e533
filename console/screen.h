// The screen writer: every character the program shows goes through it, at a cursor it tracks
// itself, in an explicit attribute. It also chooses the video mode from the screen settings.
#pragma once

#include <cstdint>

#include "platform/video.h"

struct ScreenState {
    int16_t width;        // columns of the mode, or force_width when that is above 0
    int16_t height;       // rows of the mode, or force_height when that is above 0
    int16_t saved_column; // remembered by save_position
    int16_t saved_row;
    int16_t column; // tracked cursor, 0-based; column is not bounded by width
    int16_t row;
    int16_t attribute;   // low byte: the attribute put_char draws in
    int16_t start_mode;  // console mode found when set_screen_mode began
    int16_t active_mode; // console mode set by set_screen_mode
};

// The one screen state of the program.
extern ScreenState screen_state;

constexpr int16_t CURSOR_HIDDEN = 0;
constexpr int16_t CURSOR_NORMAL = 2;

void put_char(int16_t ch);
void put_text(const char* text);
void new_line();
void put_number(int16_t value);
void put_long(int32_t value);
void put_yes_no(int16_t value);
void set_attribute(int16_t attribute);
void clear_screen();
void beep();
void move_to(int16_t row, int16_t column);
void save_position();
void restore_position();
void set_cursor_shape(int16_t shape);
void set_screen_mode(int16_t flags, int16_t force_width, int16_t force_height);
void restore_screen_mode();

// Back to the values at program start, for a new run.
void screen_reset();
