// The renderer: frames to bytes, read back as text pictures and through a small model terminal.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "terminal/renderer.h"

namespace {

constexpr RenderOptions COLOUR{ColourDepth::ansi16, true, true};

VideoAdapter blank_screen(int16_t rows, int16_t columns, uint8_t attribute = 0x07) {
    VideoAdapter v{};
    v.rows = rows;
    v.columns = columns;
    for (auto& row : v.cells)
        for (Cell& cell : row)
            cell = Cell{' ', attribute};
    v.cursor_start = 0x20; // hidden, as in the menus
    return v;
}

void put(VideoAdapter& v, int row, int column, const std::string& text, uint8_t attribute) {
    for (char c : text)
        v.cells[row][column++] = Cell{static_cast<uint8_t>(c), attribute};
}

// The bytes with ESC and BEL written out.
std::string picture(const std::string& bytes) {
    std::string out;
    for (char c : bytes)
        out += c == '\x1b' ? std::string("\\e")
               : c == '\a' ? std::string("\\a")
                           : std::string(1, c);
    return out;
}

std::string frame(Renderer& r, const VideoAdapter& v, int rows = 25, int columns = 80,
                  const RenderOptions& options = COLOUR) {
    std::string out;
    render_frame(r, v, rows, columns, options, out);
    return out;
}

// Enough of a terminal to read the renderer's output back: cursor moves, clears, colours,
// cursor visibility and text, with the pending wrap of the last column.
struct ModelTerminal {
    int rows;
    int columns;
    std::vector<std::string> glyphs; // one UTF-8 glyph per cell
    std::vector<std::string> colours;
    int row = 0;
    int column = 0;
    std::string sgr = "0";
    bool cursor_visible = true;
    std::string unexpected; // anything the renderer should never send

    ModelTerminal(int r, int c)
        : rows(r), columns(c), glyphs(static_cast<size_t>(r * c), " "),
          colours(static_cast<size_t>(r * c), "0") {}

    std::string& cell(int r, int c) { return glyphs[static_cast<size_t>(r * columns + c)]; }

    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                i = sequence(bytes, i);
            } else if (b == '\a') {
                ++i;
            } else if (b < 0x20 || b == 0x7F) {
                unexpected += "control byte " + std::to_string(b) + "; ";
                ++i;
            } else {
                size_t size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                std::string glyph = bytes.substr(i, size);
                if (size == 2 && static_cast<unsigned char>(glyph[1]) < 0xA0 && b == 0xC2)
                    unexpected += "C1 control; ";
                write(glyph);
                i += size;
            }
        }
    }

    void write(const std::string& glyph) {
        if (column >= columns) {
            column = 0;
            row = std::min(row + 1, rows - 1);
        }
        cell(row, column) = glyph;
        colours[static_cast<size_t>(row * columns + column)] = sgr;
        ++column;
    }

    size_t sequence(const std::string& bytes, size_t i) {
        size_t j = i + 2;
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            unexpected += "bare ESC; ";
            return i + 1;
        }
        std::string params;
        while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E))
            params += bytes[j++];
        char final = j < bytes.size() ? bytes[j] : '?';
        std::vector<int> n;
        size_t p = 0;
        while (p <= params.size()) {
            size_t q = params.find(';', p);
            std::string field = params.substr(p, q == std::string::npos ? q : q - p);
            n.push_back(field.empty() || field[0] == '?' ? 0 : std::atoi(field.c_str()));
            if (q == std::string::npos)
                break;
            p = q + 1;
        }
        switch (final) {
        case 'H':
            row = std::max(n[0], 1) - 1;
            column = n.size() > 1 ? std::max(n[1], 1) - 1 : 0;
            break;
        case 'C':
            column += std::max(n[0], 1);
            break;
        case 'J':
            std::fill(glyphs.begin(), glyphs.end(), " ");
            std::fill(colours.begin(), colours.end(), "0");
            break;
        case 'm':
            sgr = params;
            break;
        case 'h':
        case 'l':
            cursor_visible = final == 'h';
            break;
        case 'q':
            break;
        default:
            unexpected += "sequence " + params + final + "; ";
        }
        return j + 1;
    }
};

// The model terminal shows the adapter's cells in the renderer's colours, where they fit.
void expect_shows(ModelTerminal& t, const VideoAdapter& v, const RenderOptions& options) {
    for (int r = 0; r < std::min<int>(t.rows, v.rows); ++r)
        for (int c = 0; c < std::min<int>(t.columns, v.columns); ++c) {
            std::string glyph;
            append_glyph(glyph, v.cells[r][c].glyph, options.utf8);
            ASSERT_EQ(t.cell(r, c), glyph) << "row " << r << " column " << c;
            ASSERT_EQ(t.colours[static_cast<size_t>(r * t.columns + c)],
                      sgr_parameters(v.cells[r][c].attribute, options.depth))
                << "row " << r << " column " << c;
        }
    EXPECT_EQ(t.unexpected, "");
}

} // namespace

TEST(Renderer, FirstFrameClearsAndDrawsEveryCell) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(2, 4);
    put(v, 0, 0, "Hi", 0x07);
    put(v, 1, 2, "!", 0x1E);
    EXPECT_EQ(picture(frame(r, v)),
              "\\e[0m\\e[H\\e[2J\\e[0;37;40mHi  \\e[2H  \\e[0;93;44m!\\e[0;37;40m \\e[?25l");
}

TEST(Renderer, MenuToggleSendsOnlyTheChangedCells) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(3, 20, 0x70);
    put(v, 1, 2, "Tall screen: No ", 0x70);
    frame(r, v);
    put(v, 1, 2, "Tall screen: Yes", 0x70);
    EXPECT_EQ(picture(frame(r, v)), "\\e[2;16HYes");
    EXPECT_EQ(frame(r, v), ""); // nothing changed, nothing sent
}

TEST(Renderer, ShortGapsAreRewrittenAndColourChangesKeptFew) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(1, 40);
    put(v, 0, 0, "abcdefghijklmnopqrstuvwxyz", 0x07);
    frame(r, v);
    put(v, 0, 2, "X", 0x07);
    put(v, 0, 4, "X", 0x07);  // one unchanged cell between: written again, not jumped
    put(v, 0, 20, "Y", 0x07); // a long gap: a forward move
    put(v, 0, 22, "Z", 0x4F); // a gap cell in the current colours: written again
    put(v, 0, 24, "W", 0x07); // a gap cell in other colours: jumped
    EXPECT_EQ(picture(frame(r, v)), "\\e[1;3HXdX\\e[15CYv\\e[0;97;41mZ\\e[C\\e[0;37;40mW");
}

TEST(Renderer, StoredControlBytesComeOutAsGlyphs) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(1, 9);
    const uint8_t bytes[] = {0x1B, 0x07, 0x0D, 0x0A, 0x9B, 0x00, 0x7F, 0xFF, 0x08};
    for (int c = 0; c < 9; ++c)
        v.cells[0][c] = Cell{bytes[c], 0x07};
    EXPECT_EQ(picture(frame(r, v)), "\\e[0m\\e[H\\e[2J\\e[0;37;40m←•♪◙¢ ⌂ ◘\\e[?25l");

    // Every byte in every colour: the terminal reads only glyphs and the renderer's own moves.
    VideoAdapter all = blank_screen(16, 16);
    for (int b = 0; b < 256; ++b)
        all.cells[b / 16][b % 16] = Cell{static_cast<uint8_t>(b), static_cast<uint8_t>(255 - b)};
    for (RenderOptions options : {COLOUR, RenderOptions{ColourDepth::ansi8, false, false}}) {
        Renderer fresh{};
        renderer_invalidate(fresh);
        ModelTerminal t(25, 80);
        std::string out = frame(fresh, all, 25, 80, options);
        t.feed(out);
        expect_shows(t, all, options);
        if (!options.utf8) {
            for (char c : out)
                EXPECT_LT(static_cast<unsigned char>(c), 0x80);
        }
    }
}

TEST(Renderer, CursorFollowsTheAdapterShapeAndVisibility) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(2, 4);
    v.cursor_row = 1;
    v.cursor_column = 2;
    v.cursor_start = 6; // the normal shape: an underline
    v.cursor_end = 7;
    EXPECT_EQ(picture(frame(r, v)),
              "\\e[0m\\e[H\\e[2J\\e[0;37;40m    \\e[2H    \\e[2;3H\\e[3 q\\e[?25h");
    v.cursor_start = 0x26;
    EXPECT_EQ(picture(frame(r, v)), "\\e[?25l");
    v.cursor_start = 0; // a block
    EXPECT_EQ(picture(frame(r, v)), "\\e[1 q\\e[?25h");
    Renderer plain{};
    renderer_invalidate(plain);
    EXPECT_EQ(picture(frame(plain, v, 25, 80, RenderOptions{ColourDepth::ansi8, true, false})),
              "\\e[0m\\e[H\\e[2J\\e[0;37;40m    \\e[2H    \\e[2;3H\\e[?25h");
}

TEST(Renderer, BellRingsOncePerNewCount) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(1, 1);
    v.bell_count = 5; // rung before the first frame: not again
    EXPECT_EQ(frame(r, v).find('\a'), std::string::npos);
    v.bell_count = 8;
    EXPECT_EQ(picture(frame(r, v)), "\\a");
    EXPECT_EQ(frame(r, v), "");
}

TEST(Renderer, SmallTerminalShowsWhatFitsAndResizeRepaints) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(50, 80, 0x17);
    for (int row = 0; row < 50; ++row)
        put(v, row, 0, "row " + std::to_string(row) + std::string(70, '.') + "end", 0x17);
    ModelTerminal small(10, 40);
    small.feed(frame(r, v, 10, 40));
    expect_shows(small, v, COLOUR);

    ModelTerminal large(60, 100);
    large.feed(frame(r, v, 60, 100));
    expect_shows(large, v, COLOUR);
    EXPECT_EQ(large.cell(0, 80), " ");
    EXPECT_EQ(large.cell(50, 0), " ");
}

TEST(Renderer, ModeSwitchRepaints) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(25, 80);
    frame(r, v);
    VideoAdapter narrow = blank_screen(25, 40, 0x1F);
    narrow.mode_count = 1;
    std::string out = frame(r, narrow);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    ModelTerminal t(25, 80);
    t.feed(out);
    expect_shows(t, narrow, COLOUR);
}

TEST(Renderer, RandomFramesKeepTheTerminalEqualToTheAdapter) {
    std::mt19937 random(7);
    Renderer r{};
    renderer_invalidate(r);
    ModelTerminal t(25, 80);
    VideoAdapter v = blank_screen(25, 80);
    for (int step = 0; step < 200; ++step) {
        int changes = static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i) {
            int row = static_cast<int>(random() % 25);
            int column = static_cast<int>(random() % 80);
            v.cells[row][column] = Cell{static_cast<uint8_t>(random() % 256),
                                        static_cast<uint8_t>(random() % 4 == 0 ? random() : 7)};
        }
        t.feed(frame(r, v));
        expect_shows(t, v, COLOUR);
    }
}
