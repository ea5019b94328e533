// What the terminals say they are, as they answered CSI > c under Xvfb, and what kobcfg then does
// with the screen: 24-bit colour, double-width lines for 40 columns, and how the wheel is kept
// from sending arrow keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/terminal_identity.h"

namespace {

// The wheel's set-up for the run and its undo: alternate scroll off (xterm saving and restoring
// it, the others back to their default, on), or mouse reports that the decoder drops.
struct Wheel {
    const char* setup;
    const char* undo;
};
constexpr Wheel XTERM_SCROLL = {"\x1b[?1007s\x1b[?1007l", "\x1b[?1007r"};
constexpr Wheel SCROLL = {"\x1b[?1007l", "\x1b[?1007h"};
constexpr Wheel MOUSE = {"\x1b[?1000h\x1b[?1006h", "\x1b[?1006l\x1b[?1000l"};
constexpr Wheel NOTHING = {"", ""}; // the wheel sends nothing in the alternate screen

// The identity the host takes from a reply; one that gives no secondary attributes leaves the
// terminal unknown.
TerminalIdentity identity_from(const std::string& reply) {
    KeyDecoder d{};
    std::vector<TerminalInput> out;
    decoder_feed(d, reinterpret_cast<const uint8_t*>(reply.data()), reply.size(), 0, out);
    for (const TerminalInput& input : out)
        if (input.kind == InputKind::secondary_attributes)
            return TerminalIdentity{true, input.value, input.detail};
    return TerminalIdentity{false, 0, 0};
}

} // namespace

TEST(TerminalIdentity, MeasuredAnswersGiveTheScreenEachTerminalShows) {
    const struct {
        const char* terminal;
        const char* term;
        const char* reply;
        bool direct_colour;
        bool double_width_lines;
        Wheel wheel;
    } cases[] = {
        {"xterm 379", "xterm", "\x1b[>41;379;0c", true, true, XTERM_SCROLL},
        {"xterm before 24-bit colour", "xterm", "\x1b[>41;280;0c", false, true, XTERM_SCROLL},
        {"kitty 0.26.5", "xterm-kitty", "\x1b[>1;4000;26c", false, false, MOUSE},
        {"rxvt-unicode 9.30", "rxvt-unicode-256color", "\x1b[>85;95;0c", false, false, NOTHING},
        {"st 0.9 (no answer)", "st-256color", "", false, false, MOUSE},
        {"alacritty 0.11", "alacritty", "\x1b[>0;1700;1c", false, false, SCROLL},
        {"VTE 0.70.6", "xterm-256color", "\x1b[>65;7006;1c", false, false, MOUSE},
        {"konsole 22.12", "xterm-256color", "\x1b[>1;115;0c", true, true, SCROLL},
        {"mlterm 3.9", "mlterm", "\x1b[>24;279;0c", true, true, NOTHING},
        {"tmux 3.3a", "tmux-256color", "\x1b[>84;0;0c", false, false, MOUSE},
        // GNU screen holds a lone ESC back while mouse reports are on: the wheel is let be.
        {"GNU screen 4.9", "screen", "\x1b[>83;40900;0c", false, false, NOTHING},
        {"GNU screen, no answer", "screen.xterm-256color", "", false, false, NOTHING},
        {"pterm 0.78", "xterm", "\x1b[>0;136;0c", true, false, MOUSE},
        {"qterminal 1.2", "xterm-256color", "\x1b[>0;115;0c", false, false, MOUSE},
        {"zutty 0.14", "xterm-256color", "\x1b[>64;0;0c", false, false, MOUSE},
    };
    for (const auto& c : cases) {
        TerminalAbilities a = terminal_abilities(identity_from(c.reply), c.term);
        EXPECT_EQ(a.direct_colour, c.direct_colour) << c.terminal;
        EXPECT_EQ(a.double_width_lines, c.double_width_lines) << c.terminal;
        EXPECT_STREQ(a.wheel_setup, c.wheel.setup) << c.terminal;
        EXPECT_STREQ(a.wheel_undo, c.wheel.undo) << c.terminal;
        // st resets its cursor colour only through its colour table.
        EXPECT_STREQ(a.cursor_colour_undo, std::strcmp(c.term, "st-256color") == 0
                                               ? "\x1b]104;256\x1b\\"
                                               : "\x1b]112\x1b\\")
            << c.terminal;
    }
}

// The colour form for each answer where TERM and COLORTERM do not tell, and the PC's brown in it:
// tmux passes 256 colours on, PuTTY takes 24-bit colour; GNU screen cuts 256 colours down to
// those of its outer terminal's type (brown turns red over an 8-colour type), so TERM decides.
TEST(TerminalIdentity, ColourFormByTheAnswerWhereTermDoesNotTell) {
    const struct {
        const char* what;
        const char* term;
        const char* colorterm;
        const char* reply;
        ColourDepth depth;
        const char* brown_background;
    } cases[] = {
        {"tmux, default-terminal screen", "screen", nullptr, "\x1b[>84;0;0c", ColourDepth::ansi256,
         "48;5;130"},
        {"tmux-256color", "tmux-256color", nullptr, "\x1b[>84;0;0c", ColourDepth::ansi256,
         "48;5;130"},
        {"tmux, COLORTERM=truecolor", "screen", "truecolor", "\x1b[>84;0;0c", ColourDepth::direct,
         "48;2;170;85;0"},
        {"GNU screen", "screen", nullptr, "\x1b[>83;40900;0c", ColourDepth::ansi16, "43"},
        {"GNU screen, outer of 256", "screen.xterm-256color", nullptr, "\x1b[>83;40900;0c",
         ColourDepth::ansi256, "48;5;130"},
        {"pterm", "xterm", nullptr, "\x1b[>0;136;0c", ColourDepth::direct, "48;2;170;85;0"},
        {"pterm as putty", "putty", nullptr, "\x1b[>0;136;0c", ColourDepth::direct,
         "48;2;170;85;0"},
        {"unknown", "xterm", nullptr, "\x1b[>0;95;0c", ColourDepth::ansi16, "43"},
        {"no answer", "screen", nullptr, "", ColourDepth::ansi16, "43"},
        {"tmux on a monochrome type", "vt100", nullptr, "\x1b[>84;0;0c", ColourDepth::none, ""},
    };
    for (const auto& c : cases) {
        TerminalAbilities a = terminal_abilities(identity_from(c.reply), c.term);
        ColourDepth depth = answered_depth(terminal_kind(c.term, c.colorterm).depth, a);
        EXPECT_EQ(static_cast<int>(depth), static_cast<int>(c.depth)) << c.what;
        if (*c.brown_background != '\0') {
            EXPECT_NE(sgr_parameters(0x60, depth).find(c.brown_background), std::string::npos)
                << c.what << ": " << sgr_parameters(0x60, depth);
        }
    }
}

// modifyOtherKeys back as the terminal had it: the mode it answered (xterm), the mode of its own
// where it answers nothing and takes CSI > 4 m for 0 (zutty, 1), else reset to its own.
TEST(TerminalIdentity, ModifyOtherKeysGoesBackToTheTerminalsOwn) {
    const struct {
        const char* what;
        const char* reply;
        int answered_mode;
        const char* undo;
    } cases[] = {
        {"xterm, mode 0", "\x1b[>41;379;0c", 0, "\x1b[>4;0m"},
        {"xterm set to 1 by its user", "\x1b[>41;379;0c", 1, "\x1b[>4;1m"},
        {"zutty 0.14", "\x1b[>64;0;0c", -1, "\x1b[>4;1m"},
        {"zutty answering after all", "\x1b[>64;0;0c", 2, "\x1b[>4;2m"},
        {"mlterm", "\x1b[>24;279;0c", -1, "\x1b[>4m"},
        {"no answer", "", -1, "\x1b[>4m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modify_other_keys_undo(c.answered_mode,
                                         terminal_abilities(identity_from(c.reply), "xterm")),
                  c.undo)
            << c.what;
}
