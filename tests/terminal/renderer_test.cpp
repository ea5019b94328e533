// The renderer: frames to bytes, read back as text pictures and through a small model terminal.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "terminal/renderer.h"

namespace {

constexpr RenderOptions COLOUR{ColourDepth::ansi16, true, true, false};
constexpr RenderOptions COLOUR_BCE{ColourDepth::ansi16, true, true, true};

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

// Enough of a terminal to read the renderer's output back: cursor moves and steps, CR, erases
// (in the current background with bce, in the terminal's own colours without), colours, cursor
// visibility and text, with the pending wrap of the last column.
struct ModelTerminal {
    int rows;
    int columns;
    bool bce;
    std::vector<std::string> glyphs; // one UTF-8 glyph per cell
    std::vector<std::string> colours;
    int row = 0;
    int column = 0;
    std::string sgr = "0";
    bool cursor_visible = true;
    std::string unexpected; // anything the renderer should never send

    ModelTerminal(int r, int c, bool erases_in_colour = false)
        : rows(r), columns(c), bce(erases_in_colour), glyphs(static_cast<size_t>(r * c), " "),
          colours(static_cast<size_t>(r * c), "0") {}

    std::string& cell(int r, int c) { return glyphs[static_cast<size_t>(r * columns + c)]; }
    std::string& colour(int r, int c) { return colours[static_cast<size_t>(r * columns + c)]; }

    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                i = sequence(bytes, i);
            } else if (b == '\a') {
                ++i;
            } else if (b == '\r') {
                column = 0;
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
        colour(row, column) = sgr;
        ++column;
    }

    // An erased cell takes only the background of the current colours, or none without bce.
    void erase(int r, int c) {
        cell(r, c) = " ";
        colour(r, c) = bce ? "0" + background_field(sgr) : "0";
    }

    void erase_cells(int from, int to) { // within the cursor's row
        if (!bce && sgr != "0")
            unexpected += "erase in colours without bce; ";
        for (int c = from; c < to; ++c)
            erase(row, c);
    }

    static std::string background_field(const std::string& sgr) {
        size_t p = 0;
        while (p < sgr.size()) {
            size_t q = sgr.find(';', p);
            std::string field = sgr.substr(p, q == std::string::npos ? q : q - p);
            if (field.size() == 2 && field[0] == '4')
                return ";" + field;
            if (q == std::string::npos)
                break;
            p = q + 1;
        }
        return "";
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
        int steps = std::max(n[0], 1);
        int here = std::min(column, columns - 1); // a pending wrap stays on the last column
        switch (final) {
        case 'H':
            row = std::min(std::max(n[0], 1), rows) - 1;
            column = std::min(n.size() > 1 ? std::max(n[1], 1) : 1, columns) - 1;
            break;
        case 'A':
            row = std::max(row - steps, 0);
            column = here;
            break;
        case 'B':
            row = std::min(row + steps, rows - 1);
            column = here;
            break;
        case 'C':
            column = std::min(here + steps, columns - 1);
            break;
        case 'D':
            column = std::max(here - steps, 0);
            break;
        case 'K':
            if (n[0] != 0)
                unexpected += "EL " + params + "; ";
            erase_cells(here, columns);
            break;
        case 'X':
            erase_cells(here, std::min(here + steps, columns));
            break;
        case 'J':
            if (n[0] == 0) {
                erase_cells(here, columns);
                for (int r = row + 1; r < rows; ++r)
                    for (int c = 0; c < columns; ++c)
                        erase(r, c);
            } else if (n[0] == 2) {
                erase_cells(0, 0);
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < columns; ++c)
                        erase(r, c);
            } else {
                unexpected += "ED " + params + "; ";
            }
            break;
        case 'm':
            sgr = params.empty() ? "0" : params;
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

bool blank_glyph(uint8_t glyph) {
    return glyph == ' ' || glyph == 0 || glyph == 255;
}

// The model terminal shows the adapter's cells in the renderer's colours where they fit (a
// blank needs only its background), blanks in the terminal's own colours everywhere else, and
// the cursor where the adapter has it.
void expect_shows(ModelTerminal& t, const VideoAdapter& v, const RenderOptions& options) {
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.columns; ++c) {
            std::string glyph = " ";
            std::string colour = "0";
            bool inside = r < v.rows && c < v.columns;
            if (inside) {
                glyph.clear();
                append_glyph(glyph, v.cells[r][c].glyph, options.utf8);
                colour = sgr_parameters(v.cells[r][c].attribute, options.depth);
            }
            ASSERT_EQ(t.cell(r, c), glyph) << "row " << r << " column " << c;
            if (inside && blank_glyph(v.cells[r][c].glyph) && colour.find(";7") == colour.npos)
                ASSERT_EQ(ModelTerminal::background_field(t.colour(r, c)),
                          ModelTerminal::background_field(colour))
                    << "row " << r << " column " << c;
            else
                ASSERT_EQ(t.colour(r, c), colour) << "row " << r << " column " << c;
        }
    bool visible = (v.cursor_start & 0x20) == 0 && v.cursor_row < std::min<int>(v.rows, t.rows) &&
                   v.cursor_column < std::min<int>(v.columns, t.columns);
    if (visible) {
        EXPECT_TRUE(t.cursor_visible);
        EXPECT_EQ(t.row, v.cursor_row);
        EXPECT_EQ(t.column, v.cursor_column);
    } else {
        EXPECT_FALSE(t.cursor_visible);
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
              "\\e[m\\e[2J\\e[H\\e[0;37;40mHi  \\e[2H  \\e[0;93;44m!\\e[0;37;40m \\e[?25l");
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
    EXPECT_EQ(picture(frame(r, v)), "\\e[38DXdX\\e[15CYv\\e[0;97;41mZ\\e[C\\e[0;37;40mW");
}

TEST(Renderer, StoredControlBytesComeOutAsGlyphs) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(1, 9);
    const uint8_t bytes[] = {0x1B, 0x07, 0x0D, 0x0A, 0x9B, 0x00, 0x7F, 0xFF, 0x08};
    for (int c = 0; c < 9; ++c)
        v.cells[0][c] = Cell{bytes[c], 0x07};
    EXPECT_EQ(picture(frame(r, v)), "\\e[m\\e[2J\\e[H\\e[0;37;40m←•♪◙¢ ⌂ ◘\\e[?25l");

    // Every byte in every colour: the terminal reads only glyphs and the renderer's own moves.
    VideoAdapter all = blank_screen(16, 16);
    for (int b = 0; b < 256; ++b)
        all.cells[b / 16][b % 16] = Cell{static_cast<uint8_t>(b), static_cast<uint8_t>(255 - b)};
    for (RenderOptions options : {COLOUR, RenderOptions{ColourDepth::ansi8, false, false, true}}) {
        Renderer fresh{};
        renderer_invalidate(fresh);
        ModelTerminal t(25, 80, options.bce);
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
              "\\e[m\\e[2J\\e[H\\e[0;37;40m    \\e[2H    \\e[2D\\e[3 q\\e[?25h");
    v.cursor_start = 0x26;
    EXPECT_EQ(picture(frame(r, v)), "\\e[?25l");
    v.cursor_start = 0; // a block
    EXPECT_EQ(picture(frame(r, v)), "\\e[1 q\\e[?25h");
    Renderer plain{};
    renderer_invalidate(plain);
    EXPECT_EQ(
        picture(frame(plain, v, 25, 80, RenderOptions{ColourDepth::ansi8, true, false, false})),
        "\\e[m\\e[2J\\e[H\\e[0;37;40m    \\e[2H    \\e[2D\\e[?25h");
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
    large.cursor_visible = false; // the same terminal, resized
    large.feed(frame(r, v, 60, 100));
    expect_shows(large, v, COLOUR); // and blank in its own colours beyond the PC's screen
}

TEST(Renderer, BlankRunsAreErasedOrWrittenWhicheverIsShorter) {
    struct Case {
        const char* name;
        int terminal_columns;
        bool bce;
        std::string before; // row 0, over blanks in the same colours
        std::string after;
        const char* bytes;
    };
    const std::string letters = std::string(70, 'x');
    const Case cases[] = {
        {"two blanks: written", 80, true, "abcdefghij", "ab  efghij", "\\e[8D  "},
        {"ten blanks: ECH", 80, true, "abcdefghijklmnop", "a          lmnop", "\\e[15D\\e[10X"},
        {"blank 0 and 255 too", 80, true, "abcdefghijklmnop", "a\xff\xff\xff\xff\xff  \x01",
         "\\e[15D       ☺\\e[K"},
        {"the move after counts", 80, true, "abcdefgh", "a     gX", "\\e[7D     gX"},
        {"to the last column: EL", 80, true, letters + "abcdefghij", letters, "\\e[1;71H\\e[K"},
        {"the terminal is wider: ECH", 100, true, letters + "abcdefghij", letters,
         "\\e[1;71H\\e[10X"},
        {"without bce: written", 80, false, letters + "abcdefghij", letters, "\\e[1;71H          "},
    };
    for (const Case& c : cases) {
        RenderOptions options{ColourDepth::ansi16, true, true, c.bce};
        Renderer r{};
        renderer_invalidate(r);
        ModelTerminal t(25, c.terminal_columns, c.bce);
        VideoAdapter v = blank_screen(25, 80, 0x17);
        put(v, 0, 0, c.before, 0x17);
        t.feed(frame(r, v, 25, c.terminal_columns, options));
        VideoAdapter next = blank_screen(25, 80, 0x17);
        put(next, 0, 0, c.after, 0x17);
        std::string out = frame(r, next, 25, c.terminal_columns, options);
        EXPECT_EQ(picture(out), c.bytes) << c.name;
        t.feed(out);
        expect_shows(t, next, options);
    }
}

TEST(Renderer, RepaintClearsInTheCommonestColours) {
    struct Case {
        const char* name;
        int terminal_rows;
        int terminal_columns;
        bool bce;
        const char* clear; // how the first frame starts
    };
    const Case cases[] = {
        {"the PC's blanks", 25, 80, true, "\\e[0;37;44m\\e[2J"},
        {"a terminal larger than the screen keeps its own", 30, 100, true, "\\e[m\\e[2J"},
        {"without bce its own", 25, 80, false, "\\e[m\\e[2J"},
    };
    for (const Case& c : cases) {
        RenderOptions options{ColourDepth::ansi16, true, true, c.bce};
        Renderer r{};
        renderer_invalidate(r);
        VideoAdapter v = blank_screen(25, 80, 0x17);
        put(v, 2, 2, "Hello", 0x17);
        put(v, 3, 2, "World", 0x70);
        std::string out = frame(r, v, c.terminal_rows, c.terminal_columns, options);
        EXPECT_EQ(picture(out).rfind(c.clear, 0), 0u) << c.name << ": " << picture(out);
        ModelTerminal t(c.terminal_rows, c.terminal_columns, c.bce);
        t.feed("\x1b[0;32;41mgarbage"); // whatever was there before
        t.feed(out);
        expect_shows(t, v, options);
        if (c.bce && c.terminal_columns == 80) { // nothing but the text on the clear
            EXPECT_EQ(picture(out),
                      "\\e[0;37;44m\\e[2J\\e[3;3HHello\\e[4;3H\\e[0;30;47mWorld\\e[?25l");
        }
        if (!c.bce) { // every blank of the PC written
            EXPECT_GT(out.size(), 2000u);
        }
    }
}

// A menu-like screen in one mode.
VideoAdapter mode_screen(int16_t rows, int16_t columns, uint32_t mode_count) {
    VideoAdapter v = blank_screen(rows, columns, 0x70);
    put(v, 0, 2, "Settings", 0x70);
    put(v, 3, 2, "1: Wide screen? " + std::string(columns == 80 ? "Yes" : "No"), 0x70);
    put(v, 5, 2, "2: Tall screen? " + std::string(rows == 50 ? "Yes" : "No"), 0x70);
    put(v, rows - 1, 0, "Press a key", 0x1F);
    v.mode_count = mode_count;
    return v;
}

TEST(Renderer, ModeSwitchesAreDiffedAgainstTheTerminal) {
    struct Case {
        const char* name;
        int terminal_rows;
        int16_t rows[3];
        int16_t columns[3];
        size_t most_bytes[3]; // for the two switches and the way back
    };
    const Case cases[] = {
        {"80 to 40 columns and back", 25, {25, 25, 25}, {80, 40, 80}, {0, 200, 200}},
        {"on a taller terminal", 50, {25, 25, 25}, {80, 40, 80}, {0, 200, 200}},
        {"25 to 50 rows and back", 50, {25, 50, 25}, {80, 80, 80}, {0, 250, 60}},
        {"50 rows on 25: what fits",
         25,
         {25, 50, 25},
         {80, 80, 80},
         {0, 60, 60}}, // rows 25 to 49 never shown
    };
    for (bool bce : {true, false}) {
        RenderOptions options{ColourDepth::ansi16, true, true, bce};
        for (const Case& c : cases) {
            Renderer r{};
            renderer_invalidate(r);
            ModelTerminal t(c.terminal_rows, 80, bce);
            for (int step = 0; step < 3; ++step) {
                VideoAdapter v = mode_screen(c.rows[step], c.columns[step], step);
                std::string out = frame(r, v, c.terminal_rows, 80, options);
                t.feed(out);
                expect_shows(t, v, options);
                if (step == 0)
                    continue;
                EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << c.name;
                if (bce) {
                    EXPECT_LE(out.size(), c.most_bytes[step]) << c.name << ": " << picture(out);
                }
            }
        }
    }
}

TEST(Renderer, RandomFramesKeepTheTerminalEqualToTheAdapter) {
    struct Size {
        int rows;
        int columns;
    };
    // No colour with bce: a lit background is reverse video, which no erase gives.
    const RenderOptions configurations[] = {{ColourDepth::ansi16, true, true, false},
                                            {ColourDepth::ansi16, true, true, true},
                                            {ColourDepth::none, false, false, true}};
    for (const RenderOptions& options : configurations) {
        bool bce = options.bce;
        for (Size size : {Size{25, 80}, Size{50, 80}, Size{30, 100}, Size{20, 60}}) {
            std::mt19937 random(7);
            Renderer r{};
            renderer_invalidate(r);
            ModelTerminal t(size.rows, size.columns, bce);
            VideoAdapter v = blank_screen(25, 80);
            auto attribute = [&random] {
                return static_cast<uint8_t>(random() % 4 == 0 ? random() : 7);
            };
            for (int step = 0; step < 200; ++step) {
                if (random() % 20 == 0) { // a mode switch clears in one colour
                    uint8_t fill = attribute();
                    int16_t rows = random() % 2 ? 25 : 50;
                    int16_t columns = random() % 2 ? 40 : 80;
                    uint32_t modes = v.mode_count + 1;
                    v = blank_screen(rows, columns, fill);
                    v.mode_count = modes;
                }
                if (random() % 50 == 0) // a stop and continue: the terminal is unknown
                    renderer_invalidate(r);
                int changes = static_cast<int>(random() % 40);
                for (int i = 0; i < changes; ++i) {
                    int row = static_cast<int>(random() % static_cast<unsigned>(v.rows));
                    int column = static_cast<int>(random() % static_cast<unsigned>(v.columns));
                    v.cells[row][column] = Cell{static_cast<uint8_t>(random() % 256), attribute()};
                }
                int runs = static_cast<int>(random() % 4);
                for (int i = 0; i < runs; ++i) {
                    int row = static_cast<int>(random() % static_cast<unsigned>(v.rows));
                    int column = static_cast<int>(random() % static_cast<unsigned>(v.columns));
                    int length = static_cast<int>(random() % 30) + 1;
                    const uint8_t blanks[] = {' ', 0, 255};
                    uint8_t colours = attribute();
                    for (int c = column; c < std::min<int>(column + length, v.columns); ++c)
                        v.cells[row][c] = Cell{blanks[random() % 3], colours};
                }
                v.cursor_start = random() % 3 == 0 ? 0x20 : 6;
                v.cursor_row = static_cast<int16_t>(random() % static_cast<unsigned>(v.rows));
                v.cursor_column = static_cast<int16_t>(random() % static_cast<unsigned>(v.columns));
                t.feed(frame(r, v, size.rows, size.columns, options));
                SCOPED_TRACE("bce " + std::to_string(bce) + ", depth " +
                             std::to_string(static_cast<int>(options.depth)) + ", " +
                             std::to_string(size.rows) + "x" + std::to_string(size.columns) +
                             ", step " + std::to_string(step));
                expect_shows(t, v, options);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}
