/*
 * Answers the program's keyboard calls from a script and records what the PC showed at each wait.
 * script_start has to come first: it resets the emulated PC and loads the steps. After that
 * host_wait_for_key uses up one step per call, while script_on_next_poll fills a separate slot
 * that host_poll_keys empties; both go through store into the BIOS buffer. The helpers at the end
 * build steps and read rows back out of snapshots.
 */
#include "support/script_host.h"

#include <cstring>
#include <deque>

#include "platform/bios_keyboard.h"
#include "platform/host.h"
#include "program/errors.h"
#include "support/pc_keyboard_layout.h"

namespace {

std::deque<KeyStep> pending_steps;
KeyStep poll_keys;
std::vector<Snapshot> snapshots;

void store(const KeyStep& keys) {
    for (uint16_t word : keys)
        if (!bios_store_key(word))
            throw std::logic_error("a script step holds more keys than the BIOS buffer");
}

} // namespace

void host_wait_for_key() {
    // Taken before the check for remaining steps, so a run that ends in ScriptExhausted still has
    // its last screen: two steps and three waits give three snapshots.
    snapshots.push_back(Snapshot{video_adapter(), screen_state});
    if (pending_steps.empty())
        throw ScriptExhausted();
    KeyStep step = std::move(pending_steps.front());
    pending_steps.pop_front();
    store(step);
}

void host_poll_keys() {
    store(poll_keys);
    poll_keys.clear();
}

void script_start(std::vector<KeyStep> steps, VideoCard card) {
    video_power_on(card);
    bios_keyboard_reset();
    screen_reset();
    std::memset(&current_config, 0, sizeof current_config);
    error_number = 0;
    pending_steps.assign(steps.begin(), steps.end());
    poll_keys.clear();
    snapshots.clear();
}

// Call it after script_start, which clears this slot.
void script_on_next_poll(KeyStep keys) {
    poll_keys = std::move(keys);
}

const std::vector<Snapshot>& script_snapshots() {
    return snapshots;
}

bool script_finished() {
    return pending_steps.empty();
}

KeyStep typed(const std::string& text) {
    KeyStep keys;
    for (unsigned char c : text)
        keys.push_back(c < 128 ? ASCII_KEY_WORDS[c] : c);
    return keys;
}

KeyStep typed_line(const std::string& text, uint16_t ending) {
    KeyStep keys = typed(text);
    keys.push_back(ending);
    return keys;
}

std::vector<KeyStep> one_key_each(std::initializer_list<uint16_t> words) {
    std::vector<KeyStep> steps;
    for (uint16_t w : words)
        steps.push_back({w});
    return steps;
}

std::string row_text(const VideoAdapter& video, int row) {
    std::string text;
    for (int c = 0; c < video.columns; ++c)
        text += static_cast<char>(video.cells[row][c].glyph);
    return text;
}

std::string trimmed_row(const VideoAdapter& video, int row) {
    std::string text = row_text(video, row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

uint8_t attribute_at(const VideoAdapter& video, int row, int column) {
    return video.cells[row][column].attribute;
}

bool row_in_attribute(const VideoAdapter& video, int row, uint8_t attribute, int columns) {
    int n = columns < 0 ? video.columns : columns;
    for (int c = 0; c < n; ++c)
        if (video.cells[row][c].attribute != attribute)
            return false;
    return true;
}
