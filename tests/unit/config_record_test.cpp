// The record's byte image, the built-in defaults and the error texts.
#include <cstring>
#include <gtest/gtest.h>
#include <set>

#include "program/config_record.h"
#include "program/errors.h"

namespace {

// Gives the record as raw bytes, so the tests below check offsets and byte order where member
// names would hide a shift. The pointer is good only while the record lives.
const uint8_t* image(const ConfigRecord& record) {
    return reinterpret_cast<const uint8_t*>(&record);
}

// Joins two bytes low first: 0x38 at 344 and 0x00 at 345 give 56. The result is unsigned, so a
// stored -1 compares as 0xFFFF.
uint16_t word_at(const ConfigRecord& record, int offset) {
    return static_cast<uint16_t>(image(record)[offset] | image(record)[offset + 1] << 8);
}

TEST(ConfigRecord, DefaultsAsStoredInTheImage) {
    const ConfigRecord& d = DEFAULT_CONFIG;
    struct Field {
        int offset;
        uint16_t value;
    };
    // Four lists of 80 bytes fill offsets 6 to 325, which is why the words resume at 326. The last
    // word, 344, is the binding count, and the bindings start right after it at 346.
    for (Field f : {Field{0, 1}, Field{2, 0}, Field{4, 0}, Field{326, 75}, Field{328, 0},
                    Field{330, 4}, Field{332, 0xFFFF}, Field{334, 0xFFFF}, Field{336, 0x70},
                    Field{338, 0x07}, Field{340, 0x07}, Field{342, 0x40}, Field{344, 56}})
        EXPECT_EQ(word_at(d, f.offset), f.value) << "offset " << f.offset;
    EXPECT_STREQ(reinterpret_cast<const char*>(image(d) + 6), "EXE,COM");
    EXPECT_STREQ(reinterpret_cast<const char*>(image(d) + 86), "C,CPP,H,PAS");
    EXPECT_STREQ(reinterpret_cast<const char*>(image(d) + 166), "C,CPP,H,ASM,PAS");
    EXPECT_STREQ(reinterpret_cast<const char*>(image(d) + 246), "TXT,DOC");
    for (int offset : {6, 86, 166, 246}) {
        size_t length = std::strlen(reinterpret_cast<const char*>(image(d) + offset));
        // Starting at the length takes in the ending NUL itself. Comparing strings alone would
        // miss stray bytes behind it.
        for (size_t i = length; i < EXTENSION_LIST_SIZE; ++i)
            EXPECT_EQ(image(d)[offset + i], 0) << offset << "+" << i;
    }
    // The first binding: Left arrow (0x4B00) to command 1, key low word first.
    const uint8_t first[6] = {0x00, 0x4B, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(image(d) + 346, first, 6), 0);
}

TEST(ConfigRecord, DefaultKeyMapBindsEveryCommandToDistinctKeys) {
    const ConfigRecord& d = DEFAULT_CONFIG;
    // The set drops repeated keys, so its size falls below 56 if two bindings share a key, while
    // the multiset keeps how often each command occurs.
    std::set<KeyCode> keys;
    std::multiset<int> commands;
    for (int i = 0; i < d.binding_count; ++i) {
        keys.insert(d.bindings[i].key);
        commands.insert(d.bindings[i].command);
        EXPECT_GE(d.bindings[i].key, 0);
        EXPECT_LT(d.bindings[i].key, 0x8000);
    }
    EXPECT_EQ(keys.size(), 56u);
    // 55 commands with one key each, plus the second key of command 40, make up the 56 bindings.
    for (int c = 1; c <= COMMAND_COUNT; ++c)
        EXPECT_EQ(commands.count(c), c == 40 ? 2u : 1u) << c;
    EXPECT_EQ(d.bindings[39].key, 0x2308); // Ctrl+H and F1 both ask for help
    EXPECT_EQ(d.bindings[40].key, 0x3B00);
    EXPECT_EQ(d.bindings[55].key, 0x4000);
    // Slots past the count must be zero, not leftovers.
    for (int i = 56; i < MAX_BINDINGS; ++i)
        EXPECT_TRUE(d.bindings[i].key == 0 && d.bindings[i].command == 0) << i;
}

TEST(ConfigRecord, KeyWordsFrom0x8000UpAreStoredWithHighWordFFFF) {
    ConfigRecord record{};
    // The cast makes 0x8400 the value -31744. Widening that to the 32-bit key fills the high word
    // with ones, so the bytes are 00 84 FF FF.
    record.bindings[0].key = static_cast<int16_t>(0x8400); // Ctrl+PgUp, as read_key gives it
    record.bindings[0].command = 9;
    const uint8_t expected[6] = {0x00, 0x84, 0xFF, 0xFF, 0x09, 0x00};
    EXPECT_EQ(std::memcmp(image(record) + 346, expected, 6), 0);
}

TEST(ConfigRecord, CommandLabels) {
    EXPECT_STREQ(COMMAND_LABELS[1], "left");
    EXPECT_STREQ(COMMAND_LABELS[22], "search case sens.");
    EXPECT_STREQ(COMMAND_LABELS[40], "help");
    EXPECT_STREQ(COMMAND_LABELS[55], "change screen mode");
}

TEST(ErrorTexts, EveryNumberHasItsText) {
    const std::pair<int, const char*> named[] = {
        {0, "Error 0"},
        {1, "Invalid function number"},
        {2, "No such file or directory"},
        {3, "Path not found"},
        {4, "Too many open files"},
        {5, "Permission denied"},
        {6, "Bad file number"},
        {7, "Memory arena trashed"},
        {8, "Not enough memory"},
        {9, "Invalid memory block address"},
        {10, "Invalid environment"},
        {11, "Invalid format"},
        {12, "Invalid access code"},
        {13, "Invalid data"},
        {15, "No such device"},
        {16, "Attempted to remove current directory"},
        {17, "Not same device"},
        {18, "No more files"},
        {19, "Invalid argument"},
        {20, "Arg list too big"},
        {21, "Exec format error"},
        {22, "Cross-device link"},
        {33, "Math argument"},
        {34, "Result too large"},
        {35, "File already exists"},
        {36, "Possible deadlock"},
    };
    // Collects the numbers checked by name, so that the loop below can demand an empty text for
    // the rest, such as 14 and 23 to 32.
    std::set<int> seen;
    for (auto [number, text] : named) {
        EXPECT_STREQ(error_text(static_cast<int16_t>(number)), text);
        seen.insert(number);
    }
    for (int n = 0; n < ERROR_TEXT_COUNT; ++n) {
        ASSERT_NE(ERROR_TEXTS[n], nullptr) << n;
        if (!seen.count(n)) {
            EXPECT_STREQ(ERROR_TEXTS[n], "") << n;
        }
    }
    // Numbers without a text, negative ones too, must give an empty string; a null pointer would
    // fail here.
    EXPECT_STREQ(error_text(48), "");
    EXPECT_STREQ(error_text(-1), "");
    EXPECT_EQ(ERR_END_OF_FILE, 1);
    EXPECT_EQ(ERR_NO_MEMORY, 8);
    EXPECT_EQ(ERR_BAD_FORMAT, 21);
}

} // namespace
