// The test host: a keyboard script drives the emulated PC in place of the terminal. Each time the
// program waits for a key with an empty buffer, the host takes a snapshot of the PC and stores
// the key words of the next step. A script that runs out ends the run with a test failure.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/screen.h"
#include "platform/video.h"
#include "program/config_record.h"

// Key words used throughout the tests.
constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_CTRL_ENTER = 0x1C0A;
constexpr uint16_t KEY_BACKSPACE = 0x0E08;
constexpr uint16_t KEY_TAB = 0x0F09;
constexpr uint16_t KEY_CTRL_C = 0x2E03;
constexpr uint16_t KEY_CTRL_G = 0x2207;
constexpr uint16_t KEY_CTRL_H = 0x2308;
constexpr uint16_t KEY_CTRL_J = 0x240A;
constexpr uint16_t KEY_CTRL_M = 0x320D;
constexpr uint16_t KEY_CTRL_LEFT_BRACKET = 0x1A1B;
constexpr uint16_t KEY_LEFT = 0x4B00;
constexpr uint16_t KEY_F9 = 0x4300;
constexpr uint16_t KEY_F7 = 0x4100;
constexpr uint16_t KEY_HOME = 0x4700;
constexpr uint16_t KEY_CTRL_A = 0x1E01;
constexpr uint16_t KEY_ALT_X = 0x2D00;
constexpr uint16_t KEY_CTRL_PAGE_UP = 0x8400; // the highest word the classic service delivers
constexpr uint16_t KEY_KEYPAD_1 = 0x4F31;     // NumLock on
constexpr uint16_t KEY_ZERO = 0x0B30;

// One wait for a key: what the PC showed, and the program's own state, at that moment.
struct Snapshot {
    VideoAdapter video;
    ScreenState screen;
};

using KeyStep = std::vector<uint16_t>;

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the program waited for a key after the script ended") {}
};

// Powers the PC on afresh (card as given), empties the keyboard, resets the screen writer, the
// record and error_number, and loads the script.
void script_start(std::vector<KeyStep> steps, VideoCard card = VideoCard::vga);
// Keys stored at the next time the program asks whether a key waits.
void script_on_next_poll(KeyStep keys);
// Snapshots taken so far, one per wait.
const std::vector<Snapshot>& script_snapshots();
// Whether every step was used.
bool script_finished();

// The key words for typing text on a US keyboard.
KeyStep typed(const std::string& text);
// The same, followed by a key that ends the field.
KeyStep typed_line(const std::string& text, uint16_t ending = KEY_ENTER);
// Several steps, one key each.
std::vector<KeyStep> one_key_each(std::initializer_list<uint16_t> words);

// Row text of a video adapter: all columns of the row, or with trailing blanks removed.
std::string row_text(const VideoAdapter& video, int row);
std::string trimmed_row(const VideoAdapter& video, int row);
uint8_t attribute_at(const VideoAdapter& video, int row, int column);
// Whether every cell of the row's first `columns` cells (all when -1) has this attribute.
bool row_in_attribute(const VideoAdapter& video, int row, uint8_t attribute, int columns = -1);
