// The key decoder: what each dialect's bytes become, split or whole, with the clock passed in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/pc_keyboard_layout.h"
#include "terminal/key_decoder.h"

namespace {

using Words = std::vector<uint16_t>;

// Feeds one read that arrives at the given time and returns just the inputs that read produced. It
// does not settle, so a lone ESC or half a sequence stays pending in the decoder for the next
// call. Callers that expect a key on timeout have to call decoder_settle themselves.
std::vector<TerminalInput> decode(KeyDecoder& d, const std::string& bytes, uint32_t now) {
    std::vector<TerminalInput> out;
    // The length goes along with the pointer, so a NUL counts as a byte like the others; Ctrl+2
    // depends on that, as its single byte is 0.
    decoder_feed(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, out);
    return out;
}

// Keeps the key words in order and drops other kinds of input. A terminal reply that the decoder
// reports as attributes or flags therefore looks the same here as bytes that gave nothing, so
// tests about replies must look at the inputs themselves.
Words words_of(const std::vector<TerminalInput>& inputs) {
    Words words;
    for (const TerminalInput& input : inputs)
        if (input.kind == InputKind::key)
            words.push_back(input.value);
    return words;
}

// All bytes in one read, then long enough for any timeout.
Words keys_of(const std::string& bytes) {
    // A fresh decoder for each string, so bytes left pending by one case cannot change the next.
    KeyDecoder d{};
    std::vector<TerminalInput> inputs = decode(d, bytes, 0);
    // Settling appends to the same vector, so a key that only a timeout reveals comes after those
    // from the feed. For a single ESC the feed gives nothing and this call adds 0x011B.
    decoder_settle(d, 1000, inputs);
    return words_of(inputs);
}

// One read per byte, all at the same moment.
Words keys_split(const std::string& bytes) {
    // One decoder lives through the whole loop, since its pending bytes are what joins the pieces
    // again.
    KeyDecoder d{};
    std::vector<TerminalInput> inputs;
    for (char c : bytes) {
        // The clock stands still at 0, so no timeout can pass between two bytes: ESC and then a in
        // separate reads must still be Alt+a. The count-and-character constructor also keeps a NUL
        // byte, which a C string would lose.
        std::vector<TerminalInput> more = decode(d, std::string(1, c), 0);
        inputs.insert(inputs.end(), more.begin(), more.end());
    }
    // Settling waits until after the last byte. Doing it inside the loop would cut each sequence
    // at its first ESC.
    decoder_settle(d, 1000, inputs);
    return words_of(inputs);
}

// Makes a case's bytes readable in a failure message: ESC [ A prints as ESC[A, and the two bytes
// of an e acute as \xC3\xA9.
std::string shown(const std::string& bytes) {
    std::string out;
    // Unsigned, because where char is signed a byte such as 0xC3 would be negative, pass the test
    // for control characters and print as FFFFFFC3.
    for (unsigned char c : bytes) {
        // The longest text is a backslash, an x and two hex digits, which with the terminating NUL
        // takes five of the eight places.
        char hex[8];
        // The format for ESC uses no argument; printf evaluates the surplus one and ignores it, so
        // a single call serves the three forms.
        std::snprintf(hex, sizeof hex,
                      c == 0x1B                 ? "ESC"
                      : (c < 0x20 || c >= 0x7F) ? "\\x%02X"
                                                : "%c",
                      c);
        out += hex;
    }
    return out;
}

// One row of the table: the bytes a terminal sends and the words they must become. A word holds
// the scan code in its high byte and the character in its low byte, so a is 0x1E61, while Up,
// which has no character, is 0x4800. Typed characters beyond ASCII have a high byte of 0, as in
// 0x0082 for e acute.
struct Case {
    // Names the key in failure messages; several rows share the same word, so the word alone would
    // not tell which row failed.
    const char* what;
    // A std::string, so that a row can hold a NUL byte. Rows split a literal after a hex escape
    // when a hex digit follows, because "\x1ba" would be read as one escape. In xterm and kitty
    // sequences the modifier field is one plus a sum of bits: 5 is Ctrl (4), and 133 is Ctrl (4)
    // with NumLock (128).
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
    // ESC and a string's introducer, and nothing after it: the Alt key.
    {"Alt+P alone", "\x1bP", {0x1900}}, {"Alt+X alone", "\x1bX", {0x2D00}}, {"Alt+_ alone", "\x1b_", {0x8200}},
    {"Alt+^ alone", "\x1b^", {0x7D00}}, {"Alt+] alone", "\x1b]", {}},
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
    // qtermwidget's keypad 5 with NumLock off: CSI O and the letter are one key, which gives nothing.
    {"qterminal keypad 5", "\x1b[OE", {}}, {"qterminal keypad 5, then e", "\x1b[OE" "e", {0x1265}},
    {"CSI O and a keypad final", "\x1b[Oq", {0x4F00}}, {"Alt and CSI O E", "\x1b\x1b[OE", {}},
    {"CSI O, then a digit", "\x1b[O" "5", {0x0635}}, {"CSI O cut off", "\x1b[O", {}},
    // The keypad in application mode.
    {"KP +", "\x1bOk", {0x4E2B}}, {"KP -", "\x1bOm", {0x4A2D}}, {"KP *", "\x1bOj", {0x372A}},
    {"KP /", "\x1bOo", {0x352F}}, {"KP Enter", "\x1bOM", {0x1C0D}},
    {"Ctrl+KP +", "\x1bO5k", {}}, {"Ctrl+KP Enter", "\x1bO5M", {0x1C0A}},
    // rxvt and mlterm send the keypad's digits so only with NumLock off: the keypad's own keys.
    {"KP Ins", "\x1bOp", {0x5200}}, {"KP End", "\x1bOq", {0x4F00}}, {"KP Down", "\x1bOr", {0x5000}},
    {"KP PgDn", "\x1bOs", {0x5100}}, {"KP Left", "\x1bOt", {0x4B00}}, {"KP 5", "\x1bOu", {}},
    {"KP Right", "\x1bOv", {0x4D00}}, {"KP Home", "\x1bOw", {0x4700}}, {"KP Up", "\x1bOx", {0x4800}},
    {"KP PgUp", "\x1bOy", {0x4900}}, {"KP Del", "\x1bOn", {0x5300}},
    {"Shift+KP End", "\x1bO2q", {0x4F31}}, {"Ctrl+KP End", "\x1bO5q", {0x7500}},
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
    // Caps Lock as the BIOS has it: letters only, Shift inverts it, Ctrl and Alt words stay.
    {"kitty a CapsLock", "\x1b[97;65u", {0x1E41}}, {"kitty Shift+a CapsLock", "\x1b[97:65;66u", {0x1E61}},
    {"kitty Ctrl+a CapsLock", "\x1b[97;69u", {0x1E01}}, {"kitty Alt+a CapsLock", "\x1b[97;67u", {0x1E00}},
    {"kitty Ctrl+Shift+a CapsLock", "\x1b[97;70u", {0x1E01}}, {"kitty 1 CapsLock", "\x1b[49;65u", {0x0231}},
    {"kitty ! CapsLock", "\x1b[49:33;66u", {0x0221}}, {"kitty [ CapsLock", "\x1b[91;65u", {0x1A5B}},
    {"kitty a CapsLock NumLock", "\x1b[97;193u", {0x1E41}}, {"kitty KP 1 CapsLock NumLock", "\x1b[57400;193u", {0x4F31}},
    {"kitty Enter CapsLock", "\x1b[13;65u", {0x1C0D}}, {"mok Ctrl+H", "\x1b[27;5;104~", {0x2308}}, {"kitty release", "\x1b[97;1:3u", {}},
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

// Runs each row twice, since a decoder can get a whole read right and still decide too early when
// the bytes trickle in. The split run catches, for example, an ESC [ that is given up before its
// 1;5D arrives.
TEST(KeyDecoder, EachDialectGivesTheClassicWordWholeOrSplit) {
    for (const Case& c : CASES) {
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_EQ(keys_of(c.bytes), c.words) << c.what << ": " << shown(c.bytes);
        EXPECT_EQ(keys_split(c.bytes), c.words) << c.what << " split: " << shown(c.bytes);
    }
}

// Compares the decoder with the shared layout table instead of literal words, so both must agree
// on the scan code of each printable character.
TEST(KeyDecoder, PrintableAsciiTypesAsOnAUsKeyboard) {
    // Stops before 127, which is no printable character: that byte is Backspace and gives 0x0E08.
    for (int c = 32; c < 127; ++c)
        EXPECT_EQ(keys_of(std::string(1, static_cast<char>(c))), Words{ASCII_KEY_WORDS[c]})
            << static_cast<char>(c);
}

TEST(KeyDecoder, SequencesInARowEachGiveTheirKey) {
    // Mixes plain bytes with CSI, kitty and SS3 forms in one read. Each must end exactly at its
    // final byte and leave no parameters behind: the 27 of the kitty Esc must not leak into the
    // later 109;5, which has to come out as Ctrl+M, 0x320D.
    EXPECT_EQ(keys_of("ab\x1b[A\x1b[27u\r\x1bOP\x1b[109;5u"),
              (Words{0x1E61, 0x3062, 0x4800, 0x011B, 0x1C0D, 0x3B00, 0x320D}));
}

// Walks the clock over the edge of the timeout, to pin the first millisecond at which a lone ESC
// becomes the Esc key.
TEST(KeyDecoder, LoneEscSettlesAfterItsTimeout) {
    KeyDecoder d{};
    // The start at 1000 instead of 0 shows that the wait counts from the arrival of the byte and
    // not from the clock's zero.
    EXPECT_TRUE(decode(d, "\x1b", 1000).empty());
    // The wait is a signed number because -1 stands for nothing to wait for, hence the cast of the
    // unsigned constant.
    EXPECT_EQ(decoder_wait_ms(d, 1000), static_cast<int>(ESC_TIMEOUT_MS));
    std::vector<TerminalInput> out;
    // One millisecond early, settling must leave the ESC pending, and the remaining wait must be
    // 1. A wait of 0 here would wake the caller before there is a key to give.
    decoder_settle(d, 1000 + ESC_TIMEOUT_MS - 1, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(decoder_wait_ms(d, 1000 + ESC_TIMEOUT_MS - 1), 1);
    // The limit is inclusive: a caller that sleeps for exactly the time it was told gets the key
    // on its first settle.
    decoder_settle(d, 1000 + ESC_TIMEOUT_MS, out);
    EXPECT_EQ(words_of(out), Words{0x011B});
    // Once the key is out nothing is pending, so the caller may wait without a limit.
    EXPECT_EQ(decoder_wait_ms(d, 1000 + ESC_TIMEOUT_MS), -1);
    // Each lone Esc is held back for this long, so the constant is also the delay the user feels;
    // a larger value would make the Esc key sluggish.
    EXPECT_LE(ESC_TIMEOUT_MS, 50u);
}

// No settle is called between the reads, so it is the feed itself that must compare the time of
// the new byte with that of the pending ESC.
TEST(KeyDecoder, EscThenAKeyIsAltOnlyWithinTheTimeout) {
    KeyDecoder soon{};
    decode(soon, "\x1b", 0);
    // One millisecond before the limit the two bytes still join: Alt+x, a word with no character
    // in its low byte.
    EXPECT_EQ(words_of(decode(soon, "x", ESC_TIMEOUT_MS - 1)), Words{0x2D00});

    KeyDecoder late{};
    decode(late, "\x1b", 0);
    // At the limit the feed first gives the expired ESC as 0x011B and then types x as 0x2D78. The
    // order matters, as the Esc was pressed first.
    EXPECT_EQ(words_of(decode(late, "x", ESC_TIMEOUT_MS)), (Words{0x011B, 0x2D78}));
}

// An unfinished sequence has a timeout of its own, apart from that of a lone ESC. Within it the
// pieces join; after it the start is dropped without typing its characters.
TEST(KeyDecoder, SplitSequenceWaitsThenIsSwallowedWhole) {
    KeyDecoder d{};
    EXPECT_TRUE(decode(d, "\x1b[1;", 0).empty());
    EXPECT_TRUE(decode(d, "5", SEQUENCE_TIMEOUT_MS - 1).empty());
    // The last piece completes ESC [ 1;5D, which is Ctrl+Left. A decoder that had given up would
    // type a capital D instead.
    EXPECT_EQ(words_of(decode(d, "D", SEQUENCE_TIMEOUT_MS - 1)), Words{0x7300});

    KeyDecoder stalled{};
    decode(stalled, "\x1b[1;5", 0);
    std::vector<TerminalInput> out;
    // Unlike a lone ESC, a stalled sequence gives no key when its time is over, not even Esc.
    decoder_settle(stalled, SEQUENCE_TIMEOUT_MS, out);
    EXPECT_TRUE(out.empty());
    // The pending bytes must be gone, or the next key would be taken for the final byte of the
    // stalled sequence.
    EXPECT_EQ(stalled.length, 0);
    // The same D that finished the sequence above is now an ordinary capital letter, 0x2044.
    EXPECT_EQ(words_of(decode(stalled, "D", SEQUENCE_TIMEOUT_MS + 1)), Words{0x2044});
}

// Looks at the inputs themselves, since words_of would drop the replies. They must come in the
// order of the bytes, with the typed q ahead of them.
TEST(KeyDecoder, RepliesToTheProbeAreReported) {
    KeyDecoder d{};
    std::vector<TerminalInput> out = decode(d, "q\x1b[?13u\x1b[?62;c", 0);
    // ASSERT, because the lines below index the vector and would read past its end if an input
    // were missing.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, InputKind::key);
    EXPECT_EQ(out[1].kind, InputKind::kitty_flags);
    // The number after the question mark is handed on as it stands, not taken for a key code as in
    // the kitty form without the mark.
    EXPECT_EQ(out[1].value, 13);
    EXPECT_EQ(out[2].kind, InputKind::device_attributes);

    // xterm lists twelve features: still the end of the probe.
    out = decode(d, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", 0);
    // A key sequence with five fields is swallowed, yet this reply with twelve must still be
    // reported: a limit on the fields of keys must not apply to it.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputKind::device_attributes);

    // What the terminal says it is, as xterm 379, VTE 0.70.6 and kitty answer; no key.
    out = decode(d, "\x1b[>41;379;0c\x1b[>65;7006;1c\x1b[>1;4000;26c\x1b[>99999999;2c", 0);
    ASSERT_EQ(out.size(), 4u);
    // The first two numbers become value and detail, and the third is dropped. Both are 16 bits
    // wide, so 99999999 must stop at 0xFFFF; plain truncation would give 0xE0FF, which looks like
    // a real answer.
    const uint16_t answers[][2] = {{41, 379}, {65, 7006}, {1, 4000}, {0xFFFF, 2}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].kind, InputKind::secondary_attributes);
        EXPECT_EQ(out[i].value, answers[i][0]);
        EXPECT_EQ(out[i].detail, answers[i][1]);
    }
}

// Endless parameters must neither grow the pending bytes past their limit nor spill out as typed
// digits.
TEST(KeyDecoder, PendingBytesStayBounded) {
    KeyDecoder d{};
    std::string flood = "\x1b[" + std::string(10000, '9');
    decode(d, flood, 0);
    EXPECT_LE(d.length, DECODER_PENDING_MAX);
    // The decoder is still inside the overlong sequence, so A is its final byte and is swallowed
    // with it; just b is typed.
    EXPECT_EQ(words_of(decode(d, "Ab", 1)), Words{0x3062});
}

namespace {

// Feeds reads that each have their own time, then settles. The decoder belongs to the caller, who
// sets its options beforehand and can check what is left in it afterwards. The list must not be
// empty, because the last entry gives the time to settle from, and times should not go backwards.
Words feed_pieces(KeyDecoder& d, const std::vector<std::pair<std::string, uint32_t>>& reads) {
    std::vector<TerminalInput> inputs;
    for (const auto& [bytes, at] : reads) {
        std::vector<TerminalInput> more = decode(d, bytes, at);
        inputs.insert(inputs.end(), more.begin(), more.end());
    }
    // Counted from the last read and not from 0, so that a late read also gets its full timeout.
    decoder_settle(d, reads.back().second + 1000, inputs);
    return words_of(inputs);
}

// Bytes a terminal sends by itself, which must not turn into keys. There is no field for expected
// words, as each row must give none.
struct Report {
    const char* what;
    std::string bytes;
    bool eight_bit; // read in a locale that is not UTF-8
};

// Has to stand above the table that uses it: objects at namespace scope in one file are
// initialised in order, and below it the string would not be built yet.
const std::string LONG_BASE64(300, 'Q');

// clang-format off
const Report REPORTS[] = {
    {"OSC 11 reply, BEL", "\x1b]11;rgb:0000/0000/0000\a", false},
    {"OSC 11 reply, ST", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", false},
    {"OSC 4 reply", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\", false},
    {"OSC 52, longer than any sequence", "\x1b]52;c;" + LONG_BASE64 + "\a", false},
    {"OSC empty", "\x1b]\a", false},
    {"OSC with UTF-8 inside", "\x1b]2;\xc3\x9c\xc5\x93\xe2\x80\x9c\x1b\\", false},
    {"DCS version reply", "\x1bP>|XTerm(379)\x1b\\", false},
    {"DCS setting reply", "\x1bP1$r0;1m\x1b\\", false},
    {"DCS capability reply", "\x1bP1+r6b696c6c=1b5b\x1b\\", false},
    {"APC", "\x1b_Gi=31;OK\x1b\\", false},
    {"PM", "\x1b^privacy message\x1b\\", false},
    {"SOS", "\x1bXstart of string\a", false},
    {"X10 mouse press", "\x1b[M !!", false},
    {"X10 mouse motion", "\x1b[MCb5", false},
    {"X10 mouse far out", "\x1b[M#\xff\xc3", false},
    {"SGR mouse press", "\x1b[<0;10;5M", false},
    {"SGR mouse release", "\x1b[<0;80;25m", false},
    {"SGR mouse motion", "\x1b[<35;120;40M", false},
    {"SGR mouse wheel", "\x1b[<64;1;1M", false},
    {"urxvt mouse", "\x1b[32;10;5M", false},
    {"private mode report", "\x1b[?2026;2$y", false},
    {"private mode report, reset", "\x1b[?1049;1$y", false},
    {"mode report", "\x1b[4;1$y", false},
    {"modifyOtherKeys reply", "\x1b[>4;2m", false},
    {"secondary attributes", "\x1b[>41;379;0c", false},
    {"cursor position", "\x1b[12;40R", false},
    {"kitty flags", "\x1b[?13u", false},
    // C1 controls as UTF-8 (U+0080 to U+009F), in either locale.
    {"UTF-8 C1 OSC, C1 ST", "\xc2\x9d" "11;rgb:0/0/0\xc2\x9c", false},
    {"UTF-8 C1 OSC, ESC \\", "\xc2\x9d" "0;title\x1b\\", false},
    {"UTF-8 C1 DCS", "\xc2\x90>|kitty(0.26.5)\xc2\x9c", false},
    {"UTF-8 C1 APC, BEL", "\xc2\x9f" "apc\a", false},
    {"UTF-8 C1 PM", "\xc2\x9e" "pm\xc2\x9c", false},
    {"UTF-8 C1 SOS", "\xc2\x98" "sos\xc2\x9c", false},
    {"UTF-8 C1 SGR mouse", "\xc2\x9b<0;1;1M", false},
    {"UTF-8 C1 X10 mouse", "\xc2\x9bM !!", false},
    {"UTF-8 C1 mode report", "\xc2\x9b?2026;2$y", false},
    {"UTF-8 C1 alone", "\xc2\x9c\xc2\x84\xc2\x8e", false},
    {"UTF-8 C1 in 8-bit locale", "\xc2\x9d" "11;rgb:0/0/0\xc2\x9c", true},
    // C1 controls as single bytes, in a locale that is not UTF-8.
    {"C1 OSC, C1 ST", "\x9d" "11;rgb:0/0/0\x9c", true},
    {"C1 OSC, BEL", "\x9d" "11;rgb:0/0/0\a", true},
    {"C1 DCS", "\x90>|XTerm(379)\x9c", true},
    {"C1 APC, ESC \\", "\x9f" "apc\x1b\\", true},
    {"C1 PM", "\x9e" "pm\x9c", true},
    {"C1 SOS", "\x98" "sos\x9c", true},
    {"C1 SGR mouse", "\x9b<0;1;1M", true},
    {"C1 X10 mouse", "\x9bM !!", true},
    {"C1 mode report", "\x9b?2026;2$y", true},
    {"C1 alone", "\x9c\x84\x8e", true},
    {"7-bit OSC in 8-bit locale", "\x1b]11;rgb:0/0/0\x9c", true},
};
// clang-format on

// Typed keys around it: the one before and the one after must come through, nothing else.
const Words AROUND{0x1E61, 0x3062};

} // namespace

// Sends each report between a typed a and b, in one read, byte by byte, and cut in two at each
// position. A report that ends too early types some of its bytes, and one that ends too late
// swallows the b; either changes the words.
TEST(KeyDecoder, StringsAndReportsAreSwallowedWholeHoweverSplit) {
    for (const Report& r : REPORTS) {
        const std::string bytes = "a" + r.bytes + "b";
        KeyDecoder whole{};
        // Set before the first byte, because the option decides whether a byte such as 0x9D opens
        // a string or is a broken character.
        whole.options.eight_bit = r.eight_bit;
        EXPECT_EQ(feed_pieces(whole, {{bytes, 0}}), AROUND) << r.what << ": " << shown(r.bytes);
        // Getting the right keys is not enough: nothing may stay pending once the b is through.
        EXPECT_EQ(whole.length, 0) << r.what;

        KeyDecoder bytewise{};
        bytewise.options.eight_bit = r.eight_bit;
        std::vector<std::pair<std::string, uint32_t>> reads;
        // Eight bytes share a millisecond, so the clock moves while a string is read. The longest
        // row has 310 bytes with its a and b and ends at 309 / 8 = 38 ms, while neighbouring bytes
        // are at most 1 ms apart.
        for (size_t i = 0; i < bytes.size(); ++i)
            reads.emplace_back(bytes.substr(i, 1), static_cast<uint32_t>(i / 8));
        EXPECT_EQ(feed_pieces(bytewise, reads), AROUND) << r.what << " byte by byte";

        // Starts at 1 and stops before the size, so neither half is empty. For the empty OSC, five
        // bytes with its a and b, the cuts are 1 to 4; cut 2 leaves ESC at the end of the first
        // read, and it must wait for its ] rather than become Esc.
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            KeyDecoder split{};
            split.options.eight_bit = r.eight_bit;
            // The second read comes a while later, but within every timeout.
            EXPECT_EQ(feed_pieces(split, {{bytes.substr(0, cut), 0},
                                          {bytes.substr(cut), ESC_TIMEOUT_MS - 1}}),
                      AROUND)
                << r.what << " cut after " << cut;
            EXPECT_LE(split.length, DECODER_PENDING_MAX);
        }
    }
}

// The reply to modifyOtherKeys counts with or without its second number. For the short form just
// the kind is checked, so its value is not fixed here.
TEST(KeyDecoder, RepliesOfTheProbeAreTold) {
    KeyDecoder d{};
    std::vector<TerminalInput> out = decode(d, "\x1b[>4;0m\x1b[>4m\x1b[?62;c", 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, InputKind::modify_other_keys);
    EXPECT_EQ(out[0].value, 0);
    EXPECT_EQ(out[1].kind, InputKind::modify_other_keys);
    EXPECT_EQ(out[2].kind, InputKind::device_attributes);
    // Nothing is told from inside a string.
    out = decode(d, "\x1bPx\x1b[?13u\x1b[>4;2m", 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, InputKind::kitty_flags); // the ESC [ broke the string
    // The second string holds ?62;c, the text of a reply without its ESC [. It must vanish with
    // the string, so the one input comes from the genuine reply at the end.
    out = decode(d, "\x1b]x\x1b\\\x1b]?62;c\a\x1b[?62;c", 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputKind::device_attributes);
}

// A C1 control does the work of ESC and a letter: 0x9B is CSI and 0x8F is SS3. The keys behind
// them must come out the same as with the longer form.
TEST(KeyDecoder, C1SequencesOfKeysGiveTheirKeys) {
    struct C1Case {
        const char* what;
        std::string bytes;
        // Decides about single bytes from 0x80 to 0x9F. The two-byte UTF-8 form of a control, and
        // a UTF-8 e acute, are understood with the option on as well.
        bool eight_bit;
        Words words;
    };
    // An ESC in front of a C1 control does not make it an Alt key, as it would with a letter: the
    // Esc is given by itself and the control opens its sequence, hence two words in those rows.
    const C1Case cases[] = {
        {"C1 CSI Up",
         "\x9b"
         "A",
         true,
         {0x4800}},
        {"C1 CSI F9",
         "\x9b"
         "20~",
         true,
         {0x4300}},
        {"C1 SS3 F1",
         "\x8f"
         "P",
         true,
         {0x3B00}},
        {"C1 CSI alone", "\x9b", true, {}},
        {"UTF-8 C1 CSI Up",
         "\xc2\x9b"
         "A",
         false,
         {0x4800}},
        {"UTF-8 C1 SS3 F1",
         "\xc2\x8f"
         "P",
         false,
         {0x3B00}},
        {"UTF-8 C1 CSI Ctrl+Left",
         "\xc2\x9b"
         "1;5D",
         true,
         {0x7300}},
        {"Esc then a C1 CSI",
         "\x1b\xc2\x9b"
         "A",
         false,
         {0x011B, 0x4800}},
        {"Esc then a C1 CSI, 8-bit",
         "\x1b\x9b"
         "A",
         true,
         {0x011B, 0x4800}},
        // In UTF-8 a lone byte of 0x80 to 0x9F is a broken character, not a control.
        {"raw C1 in UTF-8",
         "\x9b"
         "A",
         false,
         {0x1E41}},
        {"e acute in 8-bit locale", "\xc3\xa9", true, {0x0082}},
    };
    for (const C1Case& c : cases) {
        KeyDecoder d{};
        d.options.eight_bit = c.eight_bit;
        EXPECT_EQ(feed_pieces(d, {{c.bytes, 0}}), c.words) << c.what;
        KeyDecoder split{};
        split.options.eight_bit = c.eight_bit;
        std::vector<std::pair<std::string, uint32_t>> reads;
        // With the same time for each byte, an ESC that comes out as Esc here does so because of
        // the control behind it and not because of a timeout.
        for (char ch : c.bytes)
            reads.emplace_back(std::string(1, ch), 0);
        EXPECT_EQ(feed_pieces(split, reads), c.words) << c.what << " split";
    }
}

// Covers what happens when the end of a string or overlong sequence does not come. The decoder
// goes on swallowing for SKIP_TIMEOUT_MS after the last byte and then returns to normal typing, so
// a lost terminator cannot block the keyboard.
TEST(KeyDecoder, ACutOffSequenceOrStringEndsAfterTheSettleTime) {
    // Each, and more of it that comes within the settle time.
    const std::pair<std::string, std::string> cut_off[] = {
        {"\x1b[" + std::string(100, '1'), "2;3"}, // overlong: swallowed up to its final byte
        {"\x1b]11;rgb:ffff/ff", "ff 12\a"},
        {"\x1bP>|XTerm(3", "79) "},
        {"\x1b]11;rgb:ffff\x1b", "\\"}, // cut off after the ESC of its ST
        {"\xc2\x9d"
         "11;rgb:ffff\xc2",
         "\x9c"},
    };
    for (const auto& [start, more] : cut_off) {
        KeyDecoder soon{};
        // One millisecond inside the limit, the rest still belongs to the string, including the 12
        // and the blank that would otherwise be typed.
        EXPECT_EQ(feed_pieces(soon, {{start, 0}, {more, SKIP_TIMEOUT_MS - 1}}), Words{})
            << shown(start);
        // After it, digits, blanks and letters are typed again.
        KeyDecoder late{};
        // These characters would be legal inside a string or as parameters, so they show that the
        // old state is gone. Where the start ended in ESC, that ESC must give neither Esc nor
        // Alt+1.
        EXPECT_EQ(feed_pieces(late, {{start, 0}, {"12 b", 3000}}),
                  (Words{0x0231, 0x0332, 0x3920, 0x3062}))
            << shown(start);
        KeyDecoder just{};
        // As with a lone ESC, the limit is inclusive: a byte arriving at exactly that time is
        // already typed.
        EXPECT_EQ(feed_pieces(just, {{start, 0}, {"b", SKIP_TIMEOUT_MS}}), Words{0x3062})
            << shown(start);
        // Waiting for that time is nobody's business: it gives no input.
        KeyDecoder idle{};
        decode(idle, start, 0);
        // The decoder forgets the string when the next byte or settle shows that the time is over,
        // so there is no reason to wake the caller for it, even where an ESC came last.
        EXPECT_EQ(decoder_wait_ms(idle, 0), -1) << shown(start);
    }
    // The settle time counts from the last byte: a slow string is still one string.
    KeyDecoder slow{};
    std::vector<std::pair<std::string, uint32_t>> reads;
    uint32_t at = 0;
    for (char c : std::string("\x1b]11;rgb:ffff/ffff/ffff\x1b\\b")) {
        reads.emplace_back(std::string(1, c), at);
        // The 26 bytes are spread over 25 gaps, many times the limit in total, though no single
        // gap reaches it. The first gap lies between ESC and ], so SKIP_TIMEOUT_MS must not exceed
        // ESC_TIMEOUT_MS, or that ESC would be typed as Esc.
        at += SKIP_TIMEOUT_MS - 1;
    }
    EXPECT_EQ(feed_pieces(slow, reads), Words{0x3062});
    // A sequence breaks a cut-off string at once.
    EXPECT_EQ(keys_of("\x1b]11;rgb:ff\x1b[A"), Words{0x4800});
    // Inside a string, ESC followed by a backslash is the terminator; followed by a it breaks the
    // string and both bytes become Alt+a.
    EXPECT_EQ(keys_of("\x1bPabc\x1b"
                      "a"),
              Words{0x1E00});
}

// PuTTY's default bytes, the cursor keys in normal mode and the keypad in application mode.
TEST(KeyDecoder, PuttyKeysWhereTheTerminalIsPutty) {
    // The same bytes mean different keys, so nothing in the input can settle the question; an
    // option has to. ESC O D is Left in application mode elsewhere but Ctrl+Left from PuTTY, and
    // ESC O Q is F2 or the keypad's slash. With a modifier, as in ESC O 2 P, both readings agree.
    const struct {
        const char* what;
        std::string bytes;
        Words elsewhere; // any other terminal
        Words putty;
    } cases[] = {
        {"Ctrl+Left", "\x1bOD", {0x4B00}, {0x7300}},
        {"Ctrl+Right", "\x1bOC", {0x4D00}, {0x7400}},
        {"Ctrl+Up", "\x1bOA", {0x4800}, {}},
        {"Alt+Ctrl+Left", "\x1b\x1bOD", {}, {}},
        {"Left", "\x1b[D", {0x4B00}, {0x4B00}},
        {"Shift+F1 (also F11)", "\x1b[23~", {}, {0x5400}},
        {"Shift+F2 (also F12)", "\x1b[24~", {}, {0x5500}},
        {"Shift+F3", "\x1b[25~", {0x5600}, {0x5600}},
        {"Ctrl+F11 elsewhere", "\x1b[23;5~", {}, {}},
        {"F1 (also Ctrl+F1)", "\x1b[11~", {0x3B00}, {0x3B00}},
        {"keypad NumLock", "\x1bOP", {0x3B00}, {}},
        {"keypad /", "\x1bOQ", {0x3C00}, {0x352F}},
        {"keypad *", "\x1bOR", {0x3D00}, {0x372A}},
        {"keypad -", "\x1bOS", {0x3E00}, {0x4A2D}},
        {"keypad +", "\x1bOl", {0x4E2B}, {0x4E2B}},
        {"Shift+F1 of others", "\x1bO2P", {0x5400}, {0x5400}},
        {"C1 SS3 Ctrl+Left",
         "\xc2\x8f"
         "D",
         {0x4B00},
         {0x7300}},
    };
    for (const auto& c : cases) {
        KeyDecoder other{};
        EXPECT_EQ(feed_pieces(other, {{c.bytes, 0}}), c.elsewhere) << c.what;
        KeyDecoder putty{};
        // Turned on before any byte is fed; the other decoder leaves it alone and so shows that
        // the default is not PuTTY.
        putty.options.putty_keys = true;
        EXPECT_EQ(feed_pieces(putty, {{c.bytes, 0}}), c.putty) << c.what;
    }
}

// Where Ctrl+H has a sequence of its own, the byte 0x08 is free to mean Ctrl+Backspace. The option
// changes that byte alone.
TEST(KeyDecoder, CtrlBackspaceWhereTheTerminalSendsCtrlHAsASequence) {
    KeyDecoder plain{};
    // Without the option the byte and the sequence are both Ctrl+H, 0x2308, and 0x7F is Backspace.
    EXPECT_EQ(feed_pieces(plain, {{"\x08\x1b[27;5;104~\x7f", 0}}), (Words{0x2308, 0x2308, 0x0E08}));
    KeyDecoder mok{};
    mok.options.ctrl_h_is_ctrl_backspace = true;
    // Now 0x08 gives 0x0E7F, the same word as the kitty form of Ctrl+Backspace at the end, while
    // the explicit sequence stays 0x2308.
    EXPECT_EQ(feed_pieces(mok, {{"\x08\x1b[27;5;104~\x7f\x1b[127;5u", 0}}),
              (Words{0x0E7F, 0x2308, 0x0E08, 0x0E7F}));
}
