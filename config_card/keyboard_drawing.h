// One modifier layer of the key map drawn on the PC keyboard, as inline SVG.
#pragma once

#include <string>
#include <vector>

#include "config_card/key_layers.h"
#include "config_card/label_fit.h"

// The drawing's size in its own units: a key is KEY_UNIT wide.
constexpr int KEY_UNIT = 48;
constexpr int DRAWING_WIDTH = PC_KEYBOARD_WIDTH * KEY_UNIT / PC_KEY_QUARTERS;
constexpr int DRAWING_HEIGHT = 620;

// The room a key of width by height units leaves for a label under its name.
LabelRoom key_label_room(int width, int height);

// A command's label in a key's outline at (left, top): its lines under the key's name, and for a
// label cut short the number of its footnote among notes, added there when it is new.
std::string key_label_svg(double left, double top, double width, double height, const char* label,
                          std::vector<const char*>& notes);

// The SVG of one layer: the whole keyboard with the keypad as NumLock off, the keypad again as
// NumLock on below it, and under the keyboard the labels that were cut, in full by their
// footnote numbers.
std::string keyboard_svg(const ConfigRecord& record, const KeyLayers& layers, int layer);
