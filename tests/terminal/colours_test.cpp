// Attributes to terminal colours, the terminal kinds, and the locale's encoding.
#include <gtest/gtest.h>

#include "terminal/colours.h"
#include "terminal/locale_check.h"

TEST(Colours, PcAttributesBecomeAnsiColours) {
    struct Case {
        uint8_t attribute;
        ColourDepth depth;
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, ColourDepth::ansi16, "0;37;40"},   // light grey on black
        {0x1E, ColourDepth::ansi16, "0;93;44"},   // yellow on blue: red and blue swap
        {0x4F, ColourDepth::ansi16, "0;97;41"},   // white on red
        {0x8C, ColourDepth::ansi16, "0;91;40;5"}, // bit 7 blinks
        {0xF1, ColourDepth::ansi16, "0;34;47;5"}, // background only 0 to 7
        {0x0E, ColourDepth::ansi8, "0;1;33;40"},  // bright as bold with eight colours
        {0x36, ColourDepth::ansi8, "0;33;46"},    {0x0F, ColourDepth::none, "0;1"},
        {0x70, ColourDepth::none, "0;7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sgr_parameters(c.attribute, c.depth), c.sgr) << int{c.attribute};
}

TEST(Colours, DepthIsDecidedFromTermAndColorterm) {
    struct Case {
        const char* term;
        const char* colorterm;
        ColourDepth depth;
        bool linux_console;
        bool cursor_styles;
        bool bce;
    };
    const Case cases[] = {
        {"xterm-256color", nullptr, ColourDepth::ansi16, false, true, true},
        {"tmux-256color", nullptr, ColourDepth::ansi16, false, true, true},
        {"screen", nullptr, ColourDepth::ansi16, false, true, false}, // GNU screen: off
        {"xterm-kitty", nullptr, ColourDepth::ansi16, false, true, false},
        {"rxvt-unicode-256color", nullptr, ColourDepth::ansi16, false, true, true},
        {"alacritty", nullptr, ColourDepth::ansi16, false, true, true},
        {"linux", nullptr, ColourDepth::ansi8, true, false, true},
        {"linux", "truecolor", ColourDepth::ansi8, true, false, true}, // the console's own limits
        {"ansi", nullptr, ColourDepth::ansi8, false, false, false},
        {"ansi", "truecolor", ColourDepth::ansi16, false, false, false},
        {"vt100", nullptr, ColourDepth::none, false, false, false},
        {"xterm-mono", nullptr, ColourDepth::none, false, true, false},
        {nullptr, nullptr, ColourDepth::ansi8, false, false, false},
    };
    for (const Case& c : cases) {
        TerminalKind kind = terminal_kind(c.term, c.colorterm);
        const char* name = c.term != nullptr ? c.term : "(unset)";
        EXPECT_EQ(kind.depth, c.depth) << name;
        EXPECT_EQ(kind.linux_console, c.linux_console) << name;
        EXPECT_EQ(kind.cursor_styles, c.cursor_styles) << name;
        EXPECT_EQ(kind.bce, c.bce) << name;
    }
}

TEST(Colours, LocaleDecidesUtf8) {
    EXPECT_TRUE(locale_names_utf8(nullptr, nullptr, "en_US.UTF-8"));
    EXPECT_TRUE(locale_names_utf8("", "C.utf8", "C"));
    EXPECT_FALSE(locale_names_utf8("C", nullptr, "en_US.UTF-8")); // LC_ALL wins
    EXPECT_FALSE(locale_names_utf8(nullptr, nullptr, "de_DE.ISO-8859-1"));
    EXPECT_FALSE(locale_names_utf8(nullptr, nullptr, nullptr));
}
