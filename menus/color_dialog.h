// The colour dialog: one of the four text colours from a background and a foreground list.
#pragma once

#include <cstdint>

// Three screens: the colour to change, its background, its foreground. Stores at most one colour
// field; returns with color_normal current and the screen cleared.
void choose_colors();

// Draws the eight backgrounds in their sample attributes when foreground_list is 0, else the
// sixteen foregrounds on background_bits (background index times 16).
void show_palette(int16_t foreground_list, int16_t background_bits);
