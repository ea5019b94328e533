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
        {0x36, ColourDepth::ansi8, "0;33;46"},
        {0x0F, ColourDepth::none, "0;1"},
        {0x70, ColourDepth::none, "0;7"},
        // The PC's own colours: brown is brown, light grey and blue as the VGA shows them.
        {0x16, ColourDepth::direct, "0;38;2;170;85;0;48;2;0;0;170"},
        {0x70, ColourDepth::direct, "0;38;2;0;0;0;48;2;170;170;170"},
        {0x9F, ColourDepth::direct, "0;38;2;255;255;255;48;2;0;0;170;5"},
        {0x16, ColourDepth::ansi256, "0;38;5;130;48;5;19"},
        {0x70, ColourDepth::ansi256, "0;38;5;16;48;5;248"},
        {0x8E, ColourDepth::ansi256, "0;38;5;227;48;5;16;5"},
        {0x3D, ColourDepth::ansi256, "0;38;5;207;48;5;37"},
        {0x16, ColourDepth::ansi16, "0;33;44"}, // the terminal's own palette: brown as its yellow
    };
    for (const Case& c : cases)
        EXPECT_EQ(sgr_parameters(c.attribute, c.depth), c.sgr) << int{c.attribute};
}

TEST(Colours, AChangeOfColoursSendsOnlyWhatChanges) {
    struct Case {
        int before;
        uint8_t attribute;
        ColourDepth depth;
        const char* sequence;
    };
    const Case cases[] = {
        {0x17, 0x1F, ColourDepth::ansi256, "\x1b[38;5;231m"}, // the foreground alone
        {0x17, 0x27, ColourDepth::ansi256, "\x1b[48;5;34m"},  // the background alone
        {0x17, 0x97, ColourDepth::ansi256, "\x1b[5m"},        // blink on
        {0x97, 0x17, ColourDepth::ansi16, "\x1b[25m"},        // and off alone
        {0x16, 0x1E, ColourDepth::direct, "\x1b[38;2;255;255;85m"},
        {0x07, 0x70, ColourDepth::ansi16, "\x1b[30;47m"}, // both, no reset
        {0x17, 0x6E, ColourDepth::ansi256, "\x1b[38;5;227;48;5;130m"},
        {0x07, 0x0F, ColourDepth::ansi8, "\x1b[1m"},       // bold on alone
        {0x0F, 0x07, ColourDepth::ansi8, "\x1b[0;37;40m"}, // off only by a reset
        {0x70, 0x07, ColourDepth::none, "\x1b[0m"},        // reverse off: the reset too
        {0x17, 0x27, ColourDepth::none, ""},               // looks alike: nothing
        {0x07, 0x17, ColourDepth::none, "\x1b[7m"},
        {SGR_TERMINAL_COLOURS, 0x17, ColourDepth::ansi16, "\x1b[37;44m"}, // after a reset
        {SGR_TERMINAL_COLOURS, 0x07, ColourDepth::none, ""},
        {SGR_UNKNOWN, 0x17, ColourDepth::ansi16, "\x1b[0;37;44m"},
        // Ten parameters at most in one sequence (mlterm drops a longer one whole).
        {SGR_UNKNOWN, 0x9F, ColourDepth::direct, "\x1b[0;38;2;255;255;255m\x1b[48;2;0;0;170;5m"},
        {0x70, 0x9F, ColourDepth::direct, "\x1b[38;2;255;255;255m\x1b[48;2;0;0;170;5m"},
        {0x70, 0x1F, ColourDepth::direct, "\x1b[38;2;255;255;255;48;2;0;0;170m"},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        append_sgr_change(out, c.before, c.attribute, c.depth);
        EXPECT_EQ(out, std::string("x") + c.sequence) << c.before << " to " << int{c.attribute};
    }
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
        {"xterm-256color", nullptr, ColourDepth::ansi256, false, true, true},
        {"xterm-256color", "truecolor", ColourDepth::direct, false, true, true},
        {"xterm", "24bit", ColourDepth::direct, false, true, true},
        {"xterm", nullptr, ColourDepth::ansi16, false, true, true}, // its answer may say more
        {"xterm-direct", nullptr, ColourDepth::direct, false, true, true},
        {"tmux-256color", nullptr, ColourDepth::ansi256, false, true, true},
        {"screen", nullptr, ColourDepth::ansi16, false, true, false}, // GNU screen: off
        {"xterm-kitty", nullptr, ColourDepth::direct, false, true, false},
        {"rxvt-unicode-256color", "rxvt-xpm", ColourDepth::ansi256, false, true, true},
        {"alacritty", nullptr, ColourDepth::direct, false, true, true},
        {"st-256color", nullptr, ColourDepth::direct, false, true, true},
        {"mlterm", nullptr, ColourDepth::direct, false, true, false},
        {"linux", nullptr, ColourDepth::ansi8, true, false, true},
        {"linux", "truecolor", ColourDepth::ansi8, true, false, true}, // the console's own limits
        {"ansi", nullptr, ColourDepth::ansi8, false, false, false},
        {"ansi", "yes", ColourDepth::ansi16, false, false, false},
        {"ansi", "truecolor", ColourDepth::direct, false, false, false},
        {"vt100", nullptr, ColourDepth::none, false, false, false},
        {"xterm-mono", "truecolor", ColourDepth::none, false, true, false},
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

TEST(Colours, PaletteSettingKeepsTheTerminalsOwnColours) {
    EXPECT_EQ(palette_depth(ColourDepth::direct, "terminal"), ColourDepth::ansi16);
    EXPECT_EQ(palette_depth(ColourDepth::ansi256, "terminal"), ColourDepth::ansi16);
    EXPECT_EQ(palette_depth(ColourDepth::ansi8, "terminal"), ColourDepth::ansi8);
    EXPECT_EQ(palette_depth(ColourDepth::direct, nullptr), ColourDepth::direct);
    EXPECT_EQ(palette_depth(ColourDepth::direct, "pc"), ColourDepth::direct);
    EXPECT_EQ(palette_depth(ColourDepth::direct, "Terminal "), ColourDepth::direct);
}

TEST(Colours, LocaleDecidesUtf8) {
    EXPECT_TRUE(locale_names_utf8(nullptr, nullptr, "en_US.UTF-8"));
    EXPECT_TRUE(locale_names_utf8("", "C.utf8", "C"));
    EXPECT_FALSE(locale_names_utf8("C", nullptr, "en_US.UTF-8")); // LC_ALL wins
    EXPECT_FALSE(locale_names_utf8(nullptr, nullptr, "de_DE.ISO-8859-1"));
    EXPECT_FALSE(locale_names_utf8(nullptr, nullptr, nullptr));
}
