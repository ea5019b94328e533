// The key decoder: what each dialect's bytes become, split or whole, with the clock passed in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/pc_keyboard_layout.h"
#include "terminal/key_decoder.h"

namespace {

using Words = std::vector<uint16_t>;

std::vector<TerminalInput> decode(KeyDecoder& d, const std::string& bytes, uint32_t now) {
    std::vector<TerminalInput> out;
    decoder_feed(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, out);
    return out;
}

Words words_of(const std::vector<TerminalInput>& inputs) {
    Words words;
    for (const TerminalInput& input : inputs)
        if (input.kind == InputKind::key)
            words.push_back(input.value);
    return words;
}

// All bytes in one read, then long enough for any timeout.
Words keys_of(const std::string& bytes) {
    KeyDecoder d{};
    std::vector<TerminalInput> inputs = decode(d, bytes, 0);
    decoder_settle(d, 1000, inputs);
    return words_of(inputs);
}

// One read per byte, all at the same moment.
Words keys_split(const std::string& bytes) {
    KeyDecoder d{};
    std::vector<TerminalInput> inputs;
    for (char c : bytes) {
        std::vector<TerminalInput> more = decode(d, std::string(1, c), 0);
        inputs.insert(inputs.end(), more.begin(), more.end());
    }
    decoder_settle(d, 1000, inputs);
    return words_of(inputs);
}

std::string shown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex,
                      c == 0x1B                 ? "ESC"
                      : (c < 0x20 || c >= 0x7F) ? "\\x%02X"
                                                : "%c",
                      c);
        out += hex;
    }
    return out;
}

struct Case {
    const char* what;
    std::string bytes;
    Words words; // empty: the key gives nothing
};

// clang-format off
const Case CASES[] = {
    // Legacy bytes; where keys share a byte the common one.
    {"a", "a", {0x1E61}}, {"A", "A", {0x1E41}}, {"space", " ", {0x3920}},
    {"Enter", "\r", {0x1C0D}}, {"Tab", "\t", {0x0F09}}, {"Backspace", "\x7f", {0x0E08}},
    {"Ctrl+H", "\x08", {0x2308}}, {"Ctrl+J", "\n", {0x240A}}, {"Ctrl+C", "\x03", {0x2E03}},
    {"Ctrl+G", "\x07", {0x2207}}, {"Ctrl+Z", "\x1a", {0x2C1A}}, {"Ctrl+\\", "\x1c", {0x2B1C}},
    {"Ctrl+Q", "\x11", {0x1011}}, {"Ctrl+S", "\x13", {0x1F13}}, {"Ctrl+V", "\x16", {0x2F16}},
    {"Ctrl+]", "\x1d", {0x1B1D}}, {"Ctrl+6", "\x1e", {0x071E}}, {"Ctrl+-", "\x1f", {0x0C1F}},
    {"Ctrl+2", std::string("\0", 1), {0x0300}},
    {"Esc alone", "\x1b", {0x011B}},
    // Alt as an ESC prefix.
    {"Alt+a", "\x1b" "a", {0x1E00}}, {"Alt+A", "\x1b" "A", {0x1E00}}, {"Alt+9", "\x1b" "9", {0x8000}},
    {"Alt+=", "\x1b=", {0x8300}}, {"Ctrl+Alt+a", "\x1b\x01", {0x1E00}}, {"Alt+Esc", "\x1b\x1b", {}},
    {"Alt+Backspace", "\x1b\x7f", {}}, {"Alt+Enter", "\x1b\r", {}},
    {"Linux Shift+Tab", "\x1b\t", {0x0F00}}, {"Alt+[ alone", "\x1b[", {}}, {"Alt+O alone", "\x1bO", {0x1800}},
    // xterm and VT220 cursor, editing and function keys.
    {"Up", "\x1b[A", {0x4800}}, {"Up SS3", "\x1bOA", {0x4800}}, {"Shift+Up", "\x1b[1;2A", {0x4800}},
    {"Ctrl+Left", "\x1b[1;5D", {0x7300}}, {"Ctrl+Right", "\x1b[1;5C", {0x7400}},
    {"Ctrl+Up", "\x1b[1;5A", {}}, {"Alt+Up", "\x1b[1;3A", {}}, {"old Ctrl+Left", "\x1b[5D", {0x7300}},
    {"Home", "\x1b[H", {0x4700}}, {"End SS3", "\x1bOF", {0x4F00}}, {"Ctrl+Home", "\x1b[1;5H", {0x7700}},
    {"Ctrl+End", "\x1b[1;5F", {0x7500}}, {"Home VT", "\x1b[1~", {0x4700}}, {"End VT", "\x1b[4~", {0x4F00}},
    {"Ins", "\x1b[2~", {0x5200}}, {"Del", "\x1b[3~", {0x5300}}, {"Ctrl+Del", "\x1b[3;5~", {}},
    {"PgUp", "\x1b[5~", {0x4900}}, {"PgDn", "\x1b[6~", {0x5100}}, {"Ctrl+PgUp", "\x1b[5;5~", {0x8400}},
    {"Ctrl+PgDn", "\x1b[6;5~", {0x7600}}, {"F1", "\x1bOP", {0x3B00}}, {"F2", "\x1bOQ", {0x3C00}},
    {"F3", "\x1bOR", {0x3D00}}, {"F4", "\x1bOS", {0x3E00}}, {"F5", "\x1b[15~", {0x3F00}},
    {"F6", "\x1b[17~", {0x4000}}, {"F7", "\x1b[18~", {0x4100}}, {"F9", "\x1b[20~", {0x4300}},
    {"F10", "\x1b[21~", {0x4400}}, {"F11", "\x1b[23~", {}}, {"F12", "\x1b[24~", {}},
    {"Shift+F1", "\x1b[1;2P", {0x5400}}, {"Ctrl+F1", "\x1b[1;5P", {0x5E00}}, {"Alt+F1", "\x1b[1;3P", {0x6800}},
    {"Shift+F3", "\x1b[1;2R", {0x5600}}, {"Shift+F5", "\x1b[15;2~", {0x5800}}, {"Shift+Tab", "\x1b[Z", {0x0F00}},
    {"keypad 5", "\x1b[E", {}},
    // The keypad in application mode.
    {"KP +", "\x1bOk", {0x4E2B}}, {"KP -", "\x1bOm", {0x4A2D}}, {"KP *", "\x1bOj", {0x372A}},
    {"KP /", "\x1bOo", {0x352F}}, {"KP Enter", "\x1bOM", {0x1C0D}}, {"KP 1", "\x1bOq", {0x4F31}},
    {"KP .", "\x1bOn", {0x532E}}, {"Ctrl+KP +", "\x1bO5k", {}}, {"Ctrl+KP Enter", "\x1bO5M", {0x1C0A}},
    // rxvt and the Linux console.
    {"rxvt Home", "\x1b[7~", {0x4700}}, {"rxvt End", "\x1b[8~", {0x4F00}}, {"rxvt F1", "\x1b[11~", {0x3B00}},
    {"rxvt Shift+Up", "\x1b[a", {0x4800}}, {"rxvt Ctrl+Left", "\x1bOd", {0x7300}},
    {"rxvt Ctrl+Home", "\x1b[7^", {0x7700}}, {"rxvt Ctrl+PgUp", "\x1b[5^", {0x8400}},
    {"rxvt Shift+Del", "\x1b[3$", {0x5300}}, {"rxvt Ctrl+Shift+Ins", "\x1b[2@", {}},
    {"rxvt Ctrl+F1", "\x1b[11^", {0x5E00}}, {"rxvt Shift+F3", "\x1b[25~", {0x5600}},
    {"rxvt Shift+F10", "\x1b[34~", {0x5D00}}, {"rxvt Alt+F1", "\x1b\x1b[11~", {0x6800}},
    {"rxvt Alt+Up", "\x1b\x1b[A", {}}, {"rxvt Alt+F2 app", "\x1b\x1bOQ", {0x6900}},
    {"Linux F1", "\x1b[[A", {0x3B00}}, {"Linux F5", "\x1b[[E", {0x3F00}},
    // modifyOtherKeys mode 2.
    {"mok Ctrl+M", "\x1b[27;5;109~", {0x320D}}, {"mok Ctrl+I", "\x1b[27;5;105~", {0x1709}},
    {"mok Ctrl+[", "\x1b[27;5;91~", {0x1A1B}}, {"mok Ctrl+J", "\x1b[27;5;106~", {0x240A}},
    {"mok Ctrl+Enter", "\x1b[27;5;13~", {0x1C0A}}, {"mok Shift+Enter", "\x1b[27;2;13~", {0x1C0D}},
    {"mok Alt+a", "\x1b[27;3;97~", {0x1E00}}, {"mok E", "\x1b[27;2;69~", {0x1245}},
    {"mok Ctrl+Shift+A", "\x1b[27;6;65~", {0x1E01}}, {"mok Ctrl+Tab", "\x1b[27;5;9~", {}},
    {"mok Alt+Esc", "\x1b[27;3;27~", {}}, {"mok Ctrl+Space", "\x1b[27;5;32~", {0x3920}},
    {"mok Ctrl+2", "\x1b[27;5;50~", {0x0300}}, {"mok ~", "\x1b[27;2;126~", {0x297E}},
    // The kitty protocol, and tmux's CSI u.
    {"kitty Esc", "\x1b[27u", {0x011B}}, {"kitty Ctrl+M", "\x1b[109;5u", {0x320D}},
    {"kitty Ctrl+I", "\x1b[105;5u", {0x1709}}, {"kitty Ctrl+[", "\x1b[91;5u", {0x1A1B}},
    {"kitty Ctrl+J", "\x1b[106;5u", {0x240A}}, {"kitty Ctrl+Enter", "\x1b[13;5u", {0x1C0A}},
    {"kitty Enter", "\x1b[13u", {0x1C0D}}, {"kitty Tab", "\x1b[9u", {0x0F09}},
    {"kitty Shift+Tab", "\x1b[9;2u", {0x0F00}}, {"kitty Backspace", "\x1b[127u", {0x0E08}},
    {"kitty Ctrl+Backspace", "\x1b[127;5u", {0x0E7F}}, {"kitty KP +", "\x1b[57413u", {0x4E2B}},
    {"kitty KP -", "\x1b[57412u", {0x4A2D}}, {"kitty KP *", "\x1b[57411u", {0x372A}},
    {"kitty KP Enter", "\x1b[57414u", {0x1C0D}}, {"kitty Ctrl+KP Enter", "\x1b[57414;5u", {0x1C0A}},
    {"kitty Ctrl+KP +", "\x1b[57413;5u", {}}, {"kitty KP 1 NumLock", "\x1b[57400;129u", {0x4F31}},
    {"kitty KP End", "\x1b[57424u", {0x4F00}}, {"kitty +", "\x1b[61:43;2u", {0x0D2B}},
    {"kitty Shift+a", "\x1b[97:65;2u", {0x1E41}}, {"kitty Ctrl+Shift+a", "\x1b[97;6u", {0x1E01}},
    {"kitty Alt+a", "\x1b[97;3u", {0x1E00}}, {"kitty Up NumLock", "\x1b[1;129A", {0x4800}},
    {"kitty Ctrl+e NumLock", "\x1b[101;133u", {0x1205}}, {"kitty Enter NumLock", "\x1b[13;129u", {0x1C0D}},
    {"kitty a CapsLock", "\x1b[97;65u", {0x1E61}}, {"kitty release", "\x1b[97;1:3u", {}},
    {"kitty repeat", "\x1b[97;1:2u", {0x1E61}}, {"kitty Left Ctrl", "\x1b[57442u", {}},
    {"kitty F3", "\x1b[13~", {0x3D00}}, {"kitty F1", "\x1b[P", {0x3B00}}, {"kitty e acute", "\x1b[233u", {0x0082}},
    {"kitty Ctrl+Cyrillic es", "\x1b[1089::99;5u", {0x2E03}}, {"kitty Cyrillic ef", "\x1b[1092::97u", {}},
    {"kitty French Shift+2", "\x1b[233:50;2u", {0x0332}}, {"mok French Shift+2", "\x1b[27;2;50~", {0x0332}}, {"tmux Ctrl+Shift+A", "\x1b[65;6u", {0x1E01}},
    // Typed characters beyond ASCII.
    {"e acute", "\xc3\xa9", {0x0082}}, {"box corner", "\xe2\x95\x94", {0x00C9}},
    {"euro", "\xe2\x82\xac", {}}, {"emoji", "\xf0\x9f\x98\x80", {}},
    {"truncated", "\xc3", {}}, {"bad continuation", "\xc3(", {0x0A28}}, {"stray continuation", "\xa9", {}},
    {"overlong", "\xc0\xaf", {}}, {"surrogate", "\xed\xa0\x80", {}}, {"beyond Unicode", "\xf4\x90\x80\x80", {}},
    {"byte FF", "\xff" "a", {0x1E61}}, {"Alt+e acute", "\x1b\xc3\xa9", {}},
    // Replies and garbage are swallowed whole.
    {"device attributes", "\x1b[?64;1;2c" "b", {0x3062}}, {"cursor report", "\x1b[12;40R", {}},
    {"unknown final", "\x1b[5x" "b", {0x3062}}, {"intermediate", "\x1b[2 q" "b", {0x3062}},
    {"too many fields", "\x1b[1;2;3;4;5~", {}}, {"unfinished", "\x1b[1;5", {}},
    {"broken by a sequence", "\x1b[1;5\x1bOA", {0x4800}}, {"broken by Ctrl+C", "\x1b[1;5\x03", {0x2E03}},
    {"huge number", "\x1b[99999999999999;5D", {}}, {"SS3 too many digits", "\x1bO1234A" "b", {0x3062}},
    {"overlong CSI", "\x1b[" + std::string(100, '1') + "A" "b", {0x3062}},
    {"overlong CSI in pieces", "\x1b[" + std::string(200, ';') + "~" "\r", {0x1C0D}},
    {"Linux console garbage", "\x1b[[\x7f" "b", {0x0E08, 0x3062}},
};
// clang-format on

} // namespace

TEST(KeyDecoder, EachDialectGivesTheClassicWordWholeOrSplit) {
    for (const Case& c : CASES) {
        EXPECT_EQ(keys_of(c.bytes), c.words) << c.what << ": " << shown(c.bytes);
        EXPECT_EQ(keys_split(c.bytes), c.words) << c.what << " split: " << shown(c.bytes);
    }
}

TEST(KeyDecoder, PrintableAsciiTypesAsOnAUsKeyboard) {
    for (int c = 32; c < 127; ++c)
        EXPECT_EQ(keys_of(std::string(1, static_cast<char>(c))), Words{ASCII_KEY_WORDS[c]})
            << static_cast<char>(c);
}

TEST(KeyDecoder, SequencesInARowEachGiveTheirKey) {
    EXPECT_EQ(keys_of("ab\x1b[A\x1b[27u\r\x1bOP\x1b[109;5u"),
              (Words{0x1E61, 0x3062, 0x4800, 0x011B, 0x1C0D, 0x3B00, 0x320D}));
}

TEST(KeyDecoder, LoneEscSettlesAfterItsTimeout) {
    KeyDecoder d{};
    EXPECT_TRUE(decode(d, "\x1b", 1000).empty());
    EXPECT_EQ(decoder_wait_ms(d, 1000), static_cast<int>(ESC_TIMEOUT_MS));
    std::vector<TerminalInput> out;
    decoder_settle(d, 1000 + ESC_TIMEOUT_MS - 1, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(decoder_wait_ms(d, 1000 + ESC_TIMEOUT_MS - 1), 1);
    decoder_settle(d, 1000 + ESC_TIMEOUT_MS, out);
    EXPECT_EQ(words_of(out), Words{0x011B});
    EXPECT_EQ(decoder_wait_ms(d, 1000 + ESC_TIMEOUT_MS), -1);
    EXPECT_LE(ESC_TIMEOUT_MS, 50u);
}

TEST(KeyDecoder, EscThenAKeyIsAltOnlyWithinTheTimeout) {
    KeyDecoder soon{};
    decode(soon, "\x1b", 0);
    EXPECT_EQ(words_of(decode(soon, "x", ESC_TIMEOUT_MS - 1)), Words{0x2D00});

    KeyDecoder late{};
    decode(late, "\x1b", 0);
    EXPECT_EQ(words_of(decode(late, "x", ESC_TIMEOUT_MS)), (Words{0x011B, 0x2D78}));
}

TEST(KeyDecoder, SplitSequenceWaitsThenIsSwallowedWhole) {
    KeyDecoder d{};
    EXPECT_TRUE(decode(d, "\x1b[1;", 0).empty());
    EXPECT_TRUE(decode(d, "5", SEQUENCE_TIMEOUT_MS - 1).empty());
    EXPECT_EQ(words_of(decode(d, "D", SEQUENCE_TIMEOUT_MS - 1)), Words{0x7300});

    KeyDecoder stalled{};
    decode(stalled, "\x1b[1;5", 0);
    std::vector<TerminalInput> out;
    decoder_settle(stalled, SEQUENCE_TIMEOUT_MS, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(stalled.length, 0);
    EXPECT_EQ(words_of(decode(stalled, "D", SEQUENCE_TIMEOUT_MS + 1)), Words{0x2044});
}

TEST(KeyDecoder, RepliesToTheProbeAreReported) {
    KeyDecoder d{};
    std::vector<TerminalInput> out = decode(d, "q\x1b[?13u\x1b[?62;c", 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, InputKind::key);
    EXPECT_EQ(out[1].kind, InputKind::kitty_flags);
    EXPECT_EQ(out[1].value, 13);
    EXPECT_EQ(out[2].kind, InputKind::device_attributes);

    // xterm lists twelve features: still the end of the probe.
    out = decode(d, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputKind::device_attributes);
}

TEST(KeyDecoder, PendingBytesStayBounded) {
    KeyDecoder d{};
    std::string flood = "\x1b[" + std::string(10000, '9');
    decode(d, flood, 0);
    EXPECT_LE(d.length, DECODER_PENDING_MAX);
    EXPECT_EQ(words_of(decode(d, "Ab", 1)), Words{0x3062});
}
