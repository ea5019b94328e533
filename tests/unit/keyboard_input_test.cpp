// Key words from the BIOS buffer, the yes/no question and the reading of numbers.
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "platform/bios_keyboard.h"
#include "support/script_host.h"

namespace {

const VideoAdapter& pc() {
    return video_adapter();
}

TEST(LowerCaseTable, FoldsOnlyAsciiCapitals) {
    for (int i = 0; i < 256; ++i) {
        // Codes from 128 up must map to themselves, whatever a locale would make of them.
        int expected = (i >= 'A' && i <= 'Z') ? i + 32 : i;
        EXPECT_EQ(lower_case_table[i], expected) << i;
    }
}

TEST(ParseNumber, ReadsDecimalOctalAndHexadecimalWithSixteenBitWrap) {
    struct Case {
        const char* text;
        int16_t value;
    };
    // A leading 0 selects octal and 0x hexadecimal, with a small x only: 0X50 is an octal 0 that
    // stops at the X, and 08 stops at the 8. Larger values keep their low 16 bits as a signed
    // number, so 70000 gives 70000 - 65536 = 4464 and 0xfffff gives -1.
    for (Case c :
         {Case{"", 0}, Case{"80", 80}, Case{"0x50", 80}, Case{"0xAb", 171}, Case{"050", 40},
          Case{"08", 0}, Case{"0X50", 0}, Case{"1x2", 1}, Case{"ff", 0}, Case{"32768", -32768},
          Case{"65535", -1}, Case{"70000", 4464}, Case{"0x7FFF", 32767}, Case{"0", 0},
          Case{"0x", 0}, Case{"12-3", 12}, Case{"0xfffff", -1}}) {
        EXPECT_EQ(parse_number(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(CharFilters, AcceptExactlyTheirCharacters) {
    for (int ch = 0; ch < 256; ++ch) {
        uint8_t l = lower_case_table[ch];
        // Folding first lets capitals through, X included, although parse_number does not take 0X
        // as a prefix.
        bool number = (l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || l == 'x';
        EXPECT_EQ(number_filter(static_cast<int16_t>(ch)), number ? 1 : 0) << ch;
        EXPECT_EQ(text_filter(static_cast<int16_t>(ch)), (ch >= 33 && ch <= 126) ? 1 : 0) << ch;
    }
    // Only the low byte counts.
    EXPECT_EQ(text_filter(0x1E41), 1);
    // The low byte 0x20 is a blank. The high byte 0x39 would be the digit 9, so a filter looking
    // at the wrong byte would accept this word.
    EXPECT_EQ(number_filter(0x3920), 0);
}

TEST(KeyboardService, ClassicReadTranslatesAndDropsEnhancedWords) {
    // Keypad Enter and keypad / get main-keyboard scan codes, gray keys lose E0, and the
    // enhanced keys are thrown away.
    script_start({});
    // Of these nine words 0x8500, 0x01F0 and 0x8D00 are dropped, and the other six come out in the
    // order they were stored.
    for (uint16_t w : {0xE00D, 0x8500, 0x48E0, 0x01F0, 0xE00A, 0x8D00, 0xE02F, 0x8400, 0x0000})
        bios_store_key(w);
    EXPECT_EQ(wait_key(), 0x1C0D);
    EXPECT_EQ(wait_key(), 0x4800);
    EXPECT_EQ(wait_key(), 0x1C0A);
    EXPECT_EQ(wait_key(), 0x352F);
    EXPECT_EQ(wait_key(), 0x8400);
    EXPECT_NE(key_waiting(), 0); // a Ctrl+Break word 0 counts as waiting
    EXPECT_EQ(wait_key(), 0x0000);
    EXPECT_EQ(key_waiting(), 0);
}

TEST(KeyboardService, StatusCheckDropsEnhancedWordsWithoutDelivering) {
    script_start({});
    bios_store_key(0x8600); // F12
    // Asking whether a key waits changes the buffer: an enhanced word at its head is removed, not
    // just passed over.
    EXPECT_EQ(key_waiting(), 0);
    EXPECT_EQ(bios_keys_stored(), 0);
}

TEST(KeyboardService, TheBufferHoldsFifteenWords) {
    script_start({});
    for (int i = 0; i < KEYBOARD_BUFFER_CAPACITY; ++i)
        EXPECT_TRUE(bios_store_key(static_cast<uint16_t>(0x1E61 + i)));
    // The refused word must not disturb the fifteen already stored, which the loop below reads
    // back in order.
    EXPECT_FALSE(bios_store_key(0x1E61));
    for (int i = 0; i < KEYBOARD_BUFFER_CAPACITY; ++i)
        EXPECT_EQ(wait_key(), 0x1E61 + i);
}

TEST(KeyboardService, FlushRemovesEveryWaitingKeyIncludingCtrlBreak) {
    // The scripted Enter is a marker. A flush that waited for a key instead of only emptying the
    // buffer would use it up, and the last wait_key would not get it.
    script_start({{KEY_ENTER}});
    flush_keyboard(); // an empty buffer: returns at once
    for (uint16_t w : {0x1E61, 0x0000, 0x011B})
        bios_store_key(w);
    flush_keyboard();
    EXPECT_EQ(bios_keys_stored(), 0);
    EXPECT_EQ(wait_key(), KEY_ENTER); // the script's key, not a flushed one
}

TEST(KeyboardService, ReadKeySignExtendsTheKeyWord) {
    script_start(one_key_each({0x8400, 0x4B00, 0x8300}));
    // 0x8400 is 33792, and 33792 - 65536 = -31744. Comparing such a result with an unsigned key
    // word of the same bits fails, because both widen to different ints.
    EXPECT_EQ(read_key(), -31744);
    EXPECT_EQ(read_key(), 0x4B00);
    EXPECT_EQ(read_key(), -32000);
}

TEST(AskYesNo, AnswersAndEchoes) {
    struct Case {
        std::vector<KeyStep> keys;
        int16_t result;
        const char* row; // the question row afterwards
        uint32_t beeps;
    };
    // Yes is -1 and no is 0. Only a Y or N is echoed, in the case it was typed; Esc and the keys
    // that act like it mean no and leave the row as it was. In the last case q, Enter, 0x4300 and
    // the blank each beep, and the question goes on waiting until y.
    const Case cases[] = {
        {{typed("Y")}, -1, "  Save? [Y/N]? Y", 0},
        {{typed("y")}, -1, "  Save? [Y/N]? y", 0},
        {{typed("n")}, 0, "  Save? [Y/N]? n", 0},
        {{typed("N")}, 0, "  Save? [Y/N]? N", 0},
        {{{KEY_ESC}}, 0, "  Save? [Y/N]?", 0},
        {{{KEY_CTRL_LEFT_BRACKET}}, 0, "  Save? [Y/N]?", 0},
        {{{KEY_CTRL_G}}, 0, "  Save? [Y/N]?", 0},
        {{{KEY_CTRL_C}}, 0, "  Save? [Y/N]?", 0},
        {{typed("q"), {KEY_ENTER}, {0x4300}, typed(" "), typed("y")}, -1, "  Save? [Y/N]? y", 4},
    };
    for (const Case& c : cases) {
        script_start(c.keys);
        uint32_t bells = pc().bell_count;
        EXPECT_EQ(ask_yes_no("  Save?"), c.result) << c.row;
        EXPECT_EQ(trimmed_row(pc(), 0), c.row);
        EXPECT_EQ(pc().bell_count - bells, c.beeps) << c.row;
        EXPECT_TRUE(script_finished());
        EXPECT_EQ(screen_state.row, 0); // the caller ends the line
    }
}

TEST(AskYesNo, DoesNotFlushKeysTypedAhead) {
    // The script is empty, so the answer can only come from the word already in the buffer. A
    // flush before the question would leave nothing to read.
    script_start({});
    bios_store_key(0x1579); // y, typed before the question
    EXPECT_EQ(ask_yes_no("  Quit anyway"), -1);
}

} // namespace
