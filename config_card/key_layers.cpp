// The key map seen from the keyboard: every word a key gives, looked up in the map.
#include "config_card/key_layers.h"

#include "config_text/text_fields.h"

namespace {

// Clamped to 0 through MAX_BINDINGS, so a negative or oversized count in the record cannot lead
// the search in first_binding outside the array.
int binding_count(const ConfigRecord& record) {
    return record.binding_count < 0              ? 0
           : record.binding_count > MAX_BINDINGS ? MAX_BINDINGS
                                                 : record.binding_count;
}

// Checked before an entry reaches KeyLayers, because the drawing uses the command of such an entry
// as an index into COMMAND_LABELS.
bool runs_a_command(const KeyBinding& binding) {
    return binding.command >= 1 && binding.command <= COMMAND_COUNT;
}

} // namespace

int first_binding(const ConfigRecord& record, KeyCode key) {
    const int count = binding_count(record);
    for (int i = 0; i < count; ++i)
        if (record.bindings[i].key == key)
            return i;
    return -1;
}

// The first reason that applies wins, so a repeated key is bound_again whatever its command. index
// must lie within the bindings array; it is not checked here.
BindingNote binding_note(const ConfigRecord& record, int index) {
    const KeyBinding& binding = record.bindings[index];
    if (first_binding(record, binding.key) != index)
        return BindingNote::bound_again;
    // Must come before the cast below, which keeps only the low 16 bits: 0x11E61 would pass for
    // 0x1E61.
    if (!is_key_word(binding.key))
        return BindingNote::not_a_word;
    char name[PC_KEY_NAME_SIZE];
    if (!pc_word_name(static_cast<uint16_t>(binding.key), name))
        return BindingNote::no_key;
    if (!runs_a_command(binding))
        return BindingNote::no_command;
    return BindingNote::shown;
}

KeyLayers key_layers(const ConfigRecord& record) {
    KeyLayers layers{};
    for (int layer = 0; layer < CARD_LAYER_COUNT; ++layer)
        for (int key = 0; key < PC_KEY_COUNT; ++key) {
            // 0 means the key gives no word in this layer; without the test, a binding with key 0
            // would appear on each such key.
            const uint16_t word = PC_KEY_WORDS[key][layer];
            // The map stores a word sign-extended, as the keyboard service's caller reads it.
            const int i = word == 0 ? -1 : first_binding(record, static_cast<int16_t>(word));
            // Only the first entry counts: if its command is out of range, the key runs nothing,
            // even when a later duplicate has a valid one.
            const bool runs = i >= 0 && runs_a_command(record.bindings[i]);
            layers.binding[layer][key] = static_cast<int16_t>(runs ? i : -1);
            layers.used[layer] = layers.used[layer] || runs;
        }
    return layers;
}
