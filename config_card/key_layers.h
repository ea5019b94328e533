// Which command each key runs in each modifier layer, and the bindings no key shows.
#pragma once

#include <cstdint>

#include "platform/pc_keyboard.h"
#include "program/config_record.h"

// The columns of the keyboard's table: the key alone, with Shift, with Ctrl, with Alt. With
// several modifiers held the key gives the word of Alt over Ctrl over Shift, so these four are
// every layer there is.
constexpr int CARD_LAYER_COUNT = 4;
inline constexpr const char* CARD_LAYER_NAMES[CARD_LAYER_COUNT] = {"Plain", "Shift", "Ctrl", "Alt"};
inline constexpr uint8_t CARD_LAYER_MODS[CARD_LAYER_COUNT] = {0, MOD_SHIFT, MOD_CTRL, MOD_ALT};

// Why a binding stands in the list of those the keyboard drawings leave out.
enum class BindingNote : uint8_t {
    shown,       // a key runs it
    no_key,      // no PC key gives its word
    not_a_word,  // its key code is no sign-extended key word
    no_command,  // its command is not 1 to COMMAND_COUNT
    bound_again, // an earlier entry has the same key
};

struct KeyLayers {
    // The entry of the key map that each key runs in each layer, -1 where it runs none.
    int16_t binding[CARD_LAYER_COUNT][PC_KEY_COUNT];
    bool used[CARD_LAYER_COUNT]; // whether any key of the layer runs a binding
};

// The first entry of the map for key, -1 when there is none: the one the menus show and change.
int first_binding(const ConfigRecord& record, KeyCode key);

BindingNote binding_note(const ConfigRecord& record, int index);

KeyLayers key_layers(const ConfigRecord& record);
