// The renderer: frames to bytes, read back as text pictures and through a small model terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// The room the program's output has, as it reserves it once: the renderer tries shorter ways in it.
constexpr size_t FRAME_ROOM = 2 * MAX_TEXT_ROWS * MAX_TEXT_COLUMNS;

// The tests write cells directly: every row counts as changed.
std::string frame(Renderer& r, const VideoAdapter& v, int rows = 25, int columns = 80,
                  const RenderOptions& options = COLOUR) {
    static VideoAdapter changed{};
    uint32_t counts[MAX_TEXT_ROWS];
    std::copy(changed.row_changes, changed.row_changes + MAX_TEXT_ROWS, counts);
    changed = v;
    for (int row = 0; row < MAX_TEXT_ROWS; ++row)
        changed.row_changes[row] = counts[row] + 1;
    std::string out;
    out.reserve(FRAME_ROOM);
    render_frame(r, changed, rows, columns, options, out);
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
    std::string cursor_colour;     // the last OSC 12 colour, empty after OSC 112
    std::vector<bool> double_rows; // DECDWL: half as many cells, each two columns wide
    std::string unexpected;        // anything the renderer should never send

    ModelTerminal(int r, int c, bool erases_in_colour = false)
        : rows(r), columns(c), bce(erases_in_colour), glyphs(static_cast<size_t>(r * c), " "),
          colours(static_cast<size_t>(r * c), "0"), double_rows(static_cast<size_t>(r), false) {}

    // Cells on the cursor's row.
    int width() const { return double_rows[static_cast<size_t>(row)] ? columns / 2 : columns; }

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
            } else if (b == '\n') { // down a row in the same column; never a scroll here
                if (row == rows - 1)
                    unexpected += "LF on the last row; ";
                column = std::min(column, width() - 1);
                row = std::min(row + 1, rows - 1);
                ++i;
            } else if (b == '\b') {
                column = std::max(std::min(column, width() - 1) - 1, 0);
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

    std::string last_glyph; // for REP: the graphic character written last

    void write(const std::string& glyph) {
        last_glyph = glyph;
        if (column >= width()) {
            column = 0;
            row = std::min(row + 1, rows - 1);
        }
        cell(row, column) = glyph;
        colour(row, column) = sgr;
        ++column;
    }

    // An erased cell takes only the background of the current colours, or none without bce.
    void erase(int r, int c) {
        cell(r, c) = ' ';
        // Built by appending: g++ 12 at -O2 and above warns falsely (-Wrestrict) on "0" + text.
        std::string erased(1, '0');
        if (bce)
            erased += background_field(sgr);
        colour(r, c) = std::move(erased);
    }

    void erase_cells(int from, int to) { // within the cursor's row
        if (!bce && sgr != "0")
            unexpected += "erase in colours without bce; ";
        for (int c = from; c < to; ++c)
            erase(row, c);
    }

    // The background of SGR parameters: a field 40 to 47, or 48 with its 5;n or 2;r;g;b.
    static std::string background_field(const std::string& sgr) {
        std::vector<std::string> fields;
        for (size_t p = 0; p <= sgr.size();) {
            size_t q = std::min(sgr.find(';', p), sgr.size());
            fields.push_back(sgr.substr(p, q - p));
            p = q + 1;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string& field = fields[i];
            if (field == "38" && i + 1 < fields.size()) {
                i += fields[i + 1] == "5" ? 2 : 4;
            } else if (field.size() == 2 && field[0] == '4' && field[1] != '8') {
                return ";" + field;
            } else if (field == "48") {
                std::string out;
                for (size_t k = i; k < fields.size() && k < i + (fields[i + 1] == "5" ? 3 : 5); ++k)
                    out += ";" + fields[k];
                return out;
            }
        }
        return "";
    }

    // The colours the SGR fields leave, written as the renderer writes them after a reset:
    // 0, bold, foreground, reverse, background, blink.
    struct Colours {
        bool bold = false;
        std::string foreground;
        bool reverse = false;
        std::string background;
        bool blink = false;
    } state;

    void set_colours(const std::string& params) {
        std::vector<std::string> fields;
        for (size_t p = 0; p <= params.size();) {
            size_t q = std::min(params.find(';', p), params.size());
            fields.push_back(params.substr(p, q - p));
            p = q + 1;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string& f = fields[i];
            if (f == "38" || f == "48") { // 5;n or 2;r;g;b follow
                size_t count = i + 1 < fields.size() && fields[i + 1] == "5" ? 2 : 4;
                std::string colour = f;
                for (size_t k = i + 1; k <= i + count && k < fields.size(); ++k)
                    colour += ";" + fields[k];
                (f == "38" ? state.foreground : state.background) = colour;
                i += count;
            } else if (f.empty() || f == "0") {
                state = Colours{};
            } else if (f == "1" || f == "22") {
                state.bold = f == "1";
            } else if (f == "7" || f == "27") {
                state.reverse = f == "7";
            } else if (f == "5" || f == "25") {
                state.blink = f == "5";
            } else if (f.size() == 2 && (f[0] == '3' || f[0] == '9')) {
                state.foreground = f;
            } else if (f.size() == 2 && f[0] == '4') {
                state.background = f;
            } else {
                unexpected += "SGR " + f + "; ";
            }
        }
        sgr = "0";
        if (state.bold)
            sgr += ";1";
        if (!state.foreground.empty())
            sgr += ";" + state.foreground;
        if (state.reverse)
            sgr += ";7";
        if (!state.background.empty())
            sgr += ";" + state.background;
        if (state.blink)
            sgr += ";5";
    }

    // OSC 12 ; colour ST and OSC 112 ST.
    size_t osc(const std::string& bytes, size_t i) {
        size_t end = bytes.find("\x1b\\", i);
        if (end == std::string::npos) {
            unexpected += "unended OSC; ";
            return bytes.size();
        }
        std::string text = bytes.substr(i + 2, end - i - 2);
        if (text.rfind("12;", 0) == 0)
            cursor_colour = text.substr(3);
        else if (text == "112")
            cursor_colour.clear();
        else
            unexpected += "OSC " + text + "; ";
        return end + 2;
    }

    // DECDWL and DECSWL: a line's width changes, its cells beyond the new width are lost.
    size_t line_width(char kind) {
        bool double_width = kind == '6';
        double_rows[static_cast<size_t>(row)] = double_width;
        if (double_width)
            for (int c = columns / 2; c < columns; ++c)
                cell(row, c) = " ";
        column = std::min(column, width() - 1);
        return 0;
    }

    size_t sequence(const std::string& bytes, size_t i) {
        size_t j = i + 2;
        if (i + 1 < bytes.size() && bytes[i + 1] == ']')
            return osc(bytes, i);
        if (i + 2 < bytes.size() && bytes[i + 1] == '#' &&
            (bytes[i + 2] == '5' || bytes[i + 2] == '6'))
            return line_width(bytes[i + 2]) + i + 3;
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
        int here = std::min(column, width() - 1); // a pending wrap stays on the last column
        switch (final) {
        case 'H':
            row = std::min(std::max(n[0], 1), rows) - 1;
            column = std::min(n.size() > 1 ? std::max(n[1], 1) : 1, width()) - 1;
            break;
        case 'A':
            row = std::max(row - steps, 0);
            column = std::min(here, width() - 1);
            break;
        case 'B':
            row = std::min(row + steps, rows - 1);
            column = std::min(here, width() - 1);
            break;
        case 'C':
            column = std::min(here + steps, width() - 1);
            break;
        case 'D':
            column = std::max(here - steps, 0);
            break;
        case 'K':
            if (n[0] != 0)
                unexpected += "EL " + params + "; ";
            erase_cells(here, width());
            break;
        case 'X':
            erase_cells(here, std::min(here + steps, width()));
            break;
        case 'b': // REP: the glyph last written, again, as if written so many times
            if (last_glyph.empty())
                unexpected += "REP without a glyph; ";
            for (int k = 0; k < steps && !last_glyph.empty(); ++k)
                write(last_glyph);
            break;
        case 'J':
            if (n[0] == 0) {
                erase_cells(here, width());
                for (int r = row + 1; r < rows; ++r)
                    for (int c = 0; c < columns; ++c)
                        erase(r, c);
            } else if (n[0] == 1) { // from the top left to the cursor, inclusive
                for (int r = 0; r < row; ++r)
                    for (int c = 0; c < columns; ++c)
                        erase(r, c);
                erase_cells(0, here + 1);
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
            // Ten parameters at most, as mlterm takes.
            if (std::count(params.begin(), params.end(), ';') >= 10)
                unexpected += "SGR of more than ten parameters " + params + "; ";
            set_colours(params);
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

bool shown_double(const VideoAdapter& v, int rows, int columns, const RenderOptions& options) {
    return options.double_width_lines && v.columns <= 40 && v.columns * 2 <= columns &&
           v.rows <= rows;
}

// The notice a terminal of rows x columns (width cells a row) must show for the adapter, or "".
std::string expected_notice(const VideoAdapter& v, int rows, int columns, int width) {
    bool outside =
        (v.cursor_start & 0x20) == 0 && (v.cursor_row >= rows || v.cursor_column >= width);
    for (int r = 0; r < v.rows; ++r)
        for (int c = 0; c < v.columns; ++c)
            if ((r >= rows || c >= width) && !blank_glyph(v.cells[r][c].glyph))
                outside = true;
    if (!outside)
        return "";
    std::string sizes[2] = {std::to_string(columns) + "x" + std::to_string(rows),
                            std::to_string(v.columns) + "x" + std::to_string(v.rows)};
    std::string text =
        "terminal " + sizes[0] + " is smaller than the " + sizes[1] + " screen: enlarge it";
    if (static_cast<int>(text.size()) > std::min(columns, 80))
        text = "terminal " + sizes[0] + " is smaller than " + sizes[1] + ": enlarge it";
    if (static_cast<int>(text.size()) > std::min(columns, 80))
        text = sizes[0] + " < " + sizes[1] + ": enlarge it";
    text.resize(static_cast<size_t>(std::min(width, 80)), ' ');
    return text;
}

// The pairs on which a thin line of the text's colour is lost (a contrast ratio below 1.6), by
// background: the same colour and those of about its brightness.
bool cursor_seen(uint8_t attribute) {
    static const std::vector<int> LOST[8] = {
        {0, 1},          {0, 1},          {2, 3, 7, 12, 13}, {2, 3, 7, 12, 13},
        {4, 5, 6, 8, 9}, {4, 5, 6, 8, 9}, {4, 5, 6, 8, 9},   {2, 3, 7, 12, 13}};
    const std::vector<int>& lost = LOST[(attribute >> 4) & 7];
    return std::find(lost.begin(), lost.end(), attribute & 0x0F) == lost.end();
}

// Backgrounds on which black stands out more than white: green, cyan, light grey.
bool light_background(uint8_t attribute) {
    int background = (attribute >> 4) & 7;
    return background == 2 || background == 3 || background == 7;
}

// The model terminal shows the adapter's cells in the renderer's colours where they fit (a
// blank needs only its background), blanks in the terminal's own colours everywhere else, the
// notice on the last row when something drawn does not fit, and the cursor where the adapter
// has it, in the foreground colour of its cell where the terminal takes cursor colours.
void expect_shows(ModelTerminal& t, const VideoAdapter& v, const RenderOptions& options) {
    bool double_width = shown_double(v, t.rows, t.columns, options);
    int width = double_width ? t.columns / 2 : t.columns;
    std::string notice = t.rows > 0 ? expected_notice(v, t.rows, t.columns, width) : "";
    int notice_row = notice.empty() ? -1 : std::min(t.rows, 50) - 1;
    for (int r = 0; r < t.rows; ++r) {
        if (options.double_width_lines && r < 50) {
            ASSERT_EQ(t.double_rows[static_cast<size_t>(r)], double_width) << "row " << r;
        }
        for (int c = 0; c < t.columns; ++c) {
            std::string glyph = " ";
            std::string colour = "0";
            bool inside = r < v.rows && c < std::min<int>(v.columns, width);
            if (r == notice_row && c < static_cast<int>(notice.size())) {
                glyph = notice.substr(static_cast<size_t>(c), 1);
                colour = sgr_parameters(NOTICE_ATTRIBUTE, options.depth);
                inside = true;
            } else if (inside) {
                glyph.clear();
                append_glyph(glyph, v.cells[r][c].glyph, options.utf8);
                colour = sgr_parameters(v.cells[r][c].attribute, options.depth);
            }
            ASSERT_EQ(t.cell(r, c), glyph) << "row " << r << " column " << c;
            if (inside && glyph == " " && colour.find(";7") == colour.npos) {
                ASSERT_EQ(ModelTerminal::background_field(t.colour(r, c)),
                          ModelTerminal::background_field(colour))
                    << "row " << r << " column " << c;
            } else if (c < width) {
                ASSERT_EQ(t.colour(r, c), colour) << "row " << r << " column " << c;
            }
        }
    }
    bool visible = (v.cursor_start & 0x20) == 0 && v.cursor_row < std::min<int>(v.rows, t.rows) &&
                   v.cursor_column < std::min<int>(v.columns, width);
    if (visible) {
        EXPECT_TRUE(t.cursor_visible);
        EXPECT_EQ(t.row, v.cursor_row);
        EXPECT_EQ(t.column, v.cursor_column);
        if (options.cursor_colour) {
            uint8_t attribute = v.cells[v.cursor_row][v.cursor_column].attribute;
            uint32_t rgb = pc_rgb(attribute & 0x0F);
            if (!cursor_seen(attribute)) // it would be lost: black on the light ones, else white
                rgb = light_background(attribute) ? 0 : 0xFFFFFF;
            char spec[20];
            std::snprintf(spec, sizeof spec, "rgb:%02x/%02x/%02x", rgb >> 16, rgb >> 8 & 0xFF,
                          rgb & 0xFF);
            EXPECT_EQ(t.cursor_colour, spec);
        }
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
              "\\e[m\\e[2J\\e[H\\e[37;40mHi  \n\r  \\e[93;44m!\\e[37;40m \\e[?25l");
}

// The same frame at each colour depth: the menu's black on light grey and a brown-on-blue cell,
// with the cursor under the brown text. The PC's colours exactly in 24-bit colour (each colour
// change within ten parameters), their nearest palette entries in 256, the terminal's own
// sixteen otherwise; the cursor in the text's colour wherever it can be set.
TEST(Renderer, EachColourDepthDrawsTheSameFrameExactly) {
    const struct {
        RenderOptions options;
        const char* bytes;
    } cases[] = {
        {{ColourDepth::direct, true, true, false, true},
         "\\e[m\\e[2J\\e[H\\e[38;2;0;0;0;48;2;170;170;170mOK\\e[38;2;170;85;0;48;2;0;0;170mx"
         "\\e[38;2;0;0;0;48;2;170;170;170m \\e[1;3H\\e[3 q\\e]12;rgb:aa/55/00\\e\\\\e[?25h"},
        {{ColourDepth::ansi256, true, true, false, true},
         "\\e[m\\e[2J\\e[H\\e[38;5;16;48;5;248mOK\\e[38;5;130;48;5;19mx\\e[38;5;16;48;5;248m "
         "\\e[1;3H\\e[3 q\\e]12;rgb:aa/55/00\\e\\\\e[?25h"},
        {{ColourDepth::ansi16, true, true, false, true},
         "\\e[m\\e[2J\\e[H\\e[30;47mOK\\e[33;44mx\\e[30;47m \\e[1;3H\\e[3 q\\e]12;rgb:aa/55/"
         "00\\e\\\\e[?25h"},
        {{ColourDepth::ansi8, true, false, false, false},
         "\\e[m\\e[2J\\e[H\\e[30;47mOK\\e[33;44mx\\e[30;47m \\e[1;3H\\e[?25h"},
    };
    VideoAdapter v = blank_screen(1, 4, 0x70);
    put(v, 0, 0, "OK", 0x70);
    put(v, 0, 2, "x", 0x16);
    v.cursor_start = 6; // the underline of a field
    v.cursor_end = 7;
    v.cursor_column = 2;
    for (const auto& c : cases) {
        Renderer r{};
        renderer_invalidate(r);
        EXPECT_EQ(picture(frame(r, v, 1, 4, c.options)), c.bytes)
            << static_cast<int>(c.options.depth);
    }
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
    EXPECT_EQ(picture(frame(r, v)), "\rabXdX\\e[15CYv\\e[97;41mZ\\e[C\\e[37;40mW");
}

// A move to a row's first cells after a longer row goes back to the first column: CR and the
// cells before written again where they are in the current colours, CR and a step right where
// that is shorter, CUP where the cursor is unknown (after the last column).
TEST(Renderer, MovesBeginTheRowAgainWhereThatIsShorter) {
    struct Case {
        const char* name;
        int row; // the changed cell, after a frame with text on rows 0 to 2
        int column;
        uint8_t before_attribute; // of the cells before it on its row
        bool last_column;         // the frame before ends with the cursor after the last column
        bool double_width;        // 40 columns drawn double width
        const char* bytes;
    };
    const Case cases[] = {
        {"indented by two", 2, 2, 0x17, false, false, "\n\r  X"},
        {"the first column", 2, 0, 0x17, false, false, "\n\rX"},
        {"column 1, the cell before in other colours", 2, 1, 0x4F, false, false, "\n\r\\e[CX"},
        {"indented by two, in other colours: CUP as short", 2, 2, 0x4F, false, false, "\\e[3;3HX"},
        {"after the last column", 2, 2, 0x17, true, false, "\\e[3;3HX"},
        {"on a double-width row", 2, 2, 0x17, false, true, "\n\r  X"},
        {"column 1 on a double-width row", 2, 1, 0x4F, false, true, "\n\r\\e[CX"},
    };
    for (const Case& c : cases) {
        RenderOptions options{ColourDepth::ansi16, true, true, true, false, c.double_width};
        int columns = c.double_width ? 40 : 80;
        Renderer r{};
        renderer_invalidate(r);
        ModelTerminal t(25, 80, true);
        VideoAdapter v = blank_screen(25, static_cast<int16_t>(columns), 0x17);
        put(v, 2, 0, std::string(static_cast<size_t>(c.column), ' '), c.before_attribute);
        put(v, 2, c.column, "x", 0x17);
        t.feed(frame(r, v, 25, 80, options));
        // The row before the change ends half way, or at the last column.
        put(v, 1, 0, std::string(static_cast<size_t>(c.last_column ? columns : columns / 2), 'a'),
            0x17);
        t.feed(frame(r, v, 25, 80, options));
        put(v, 2, c.column, "X", 0x17);
        std::string out = frame(r, v, 25, 80, options);
        EXPECT_EQ(picture(out), c.bytes) << c.name;
        t.feed(out);
        expect_shows(t, v, options);
    }
}

TEST(Renderer, StoredControlBytesComeOutAsGlyphs) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(1, 9);
    const uint8_t bytes[] = {0x1B, 0x07, 0x0D, 0x0A, 0x9B, 0x00, 0x7F, 0xFF, 0x08};
    for (int c = 0; c < 9; ++c)
        v.cells[0][c] = Cell{bytes[c], 0x07};
    EXPECT_EQ(picture(frame(r, v)), "\\e[m\\e[2J\\e[H\\e[37;40m←•♪◙¢ ⌂ ◘\\e[?25l");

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
    EXPECT_EQ(picture(frame(r, v)), "\\e[m\\e[2J\\e[H\\e[37;40m    \n\r    \b\b\\e[3 q\\e[?25h");
    v.cursor_start = 0x26;
    EXPECT_EQ(picture(frame(r, v)), "\\e[?25l");
    v.cursor_start = 0; // a block
    EXPECT_EQ(picture(frame(r, v)), "\\e[1 q\\e[?25h");
    Renderer plain{};
    renderer_invalidate(plain);
    EXPECT_EQ(
        picture(frame(plain, v, 25, 80, RenderOptions{ColourDepth::ansi8, true, false, false})),
        "\\e[m\\e[2J\\e[H\\e[37;40m    \n\r    \b\b\\e[?25h");
}

TEST(Renderer, EveryBeepRingsOnce) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(1, 1);
    v.bell_count = 5; // rung before the first frame: not again
    EXPECT_EQ(frame(r, v).find('\a'), std::string::npos);
    v.bell_count = 6;
    EXPECT_EQ(picture(frame(r, v)), "\\a");
    v.bell_count = 10; // four refused keys in one burst
    EXPECT_EQ(picture(frame(r, v)), "\\a\\a\\a\\a");
    EXPECT_EQ(frame(r, v), "");
    v.bell_count = 5; // the counter wrapped round: a flood, bounded
    std::string flood = frame(r, v);
    EXPECT_EQ(flood.find_first_not_of('\a'), std::string::npos);
    EXPECT_GE(flood.size(), 16u);
    EXPECT_LE(flood.size(), 64u);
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

// Blanks of glyph 0 and spaces in black on black are the PC's colours, not the terminal's own
// that surround the screen, whichever way the terminal erases and repeats, and when the screen
// narrows so that the terminal's own blanks take the place of black ones.
TEST(Renderer, BlackBlanksOfGlyphZeroAreNotTheTerminalsOwnColours) {
    const RenderOptions options[] = {
        COLOUR, COLOUR_BCE,
        RenderOptions{ColourDepth::ansi16, true, true, true, false, false, true}};
    for (const RenderOptions& o : options) {
        Renderer r{};
        renderer_invalidate(r);
        ModelTerminal t(30, 90, o.bce);
        VideoAdapter v = blank_screen(25, 80, 0x00);
        for (int row = 0; row < 25; ++row)
            for (int c = 0; c < 80; c += 3)
                v.cells[row][c].glyph = 0;
        put(v, 3, 10, "Hi", 0x07);
        put(v, 4, 10, std::string(20, '\0'), 0x07);
        t.feed(frame(r, v, 30, 90, o));
        expect_shows(t, v, o);

        VideoAdapter narrow = blank_screen(25, 40, 0x00);
        for (int row = 0; row < 25; ++row)
            for (int c = 0; c < 80; c += 2)
                narrow.cells[row][c].glyph = 0;
        put(narrow, 3, 10, "Hi", 0x07);
        t.feed(frame(r, narrow, 30, 90, o));
        expect_shows(t, narrow, o);
    }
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
        {"two blanks: written", 80, true, "abcdefghij", "ab  efghij", "\rab  "},
        {"ten blanks: ECH", 80, true, "abcdefghijklmnop", "a          lmnop", "\ra\\e[10X"},
        {"blank 0 and 255 too", 80, true, "abcdefghijklmnop", "a\xff\xff\xff\xff\xff  \x01",
         "\ra       ☺\\e[K"},
        {"the move after counts", 80, true, "abcdefgh", "a     gX", "\ra     gX"},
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

// Where the terminal repeats the last glyph, a run of one glyph in one colour is the glyph and a
// REP when that is shorter than writing the cells that changed; short runs are written.
TEST(Renderer, RunsOfOneGlyphAreRepeatedWhereTheTerminalCan) {
    struct Case {
        const char* name;
        bool bce;
        std::string after; // row 1 from column 2, over blanks in 0x17
        uint8_t attribute;
        const char* bytes;
    };
    const std::string line(20, '\xc4');
    const Case cases[] = {
        {"a line of a three-byte glyph", true, line, 0x17, "\\e[2;3H─\\e[19b"},
        {"short ASCII runs are written", true, "xxxx", 0x17, "\\e[2;3Hxxxx"},
        {"five ASCII cells: REP is shorter", true, "xxxxxx", 0x17, "\\e[2;3Hx\\e[5b"},
        {"blanks in colours without bce", false, std::string(30, ' '), 0x4F,
         "\\e[2;3H\\e[97;41m \\e[29b"},
    };
    for (const Case& c : cases) {
        RenderOptions options{ColourDepth::ansi16, true, true, c.bce};
        options.repeat = true;
        Renderer r{};
        renderer_invalidate(r);
        ModelTerminal t(25, 80, c.bce);
        VideoAdapter v = blank_screen(25, 80, 0x17);
        t.feed(frame(r, v, 25, 80, options));
        VideoAdapter next = v;
        put(next, 1, 2, c.after, c.attribute);
        std::string out = frame(r, next, 25, 80, options);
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
            EXPECT_EQ(picture(out), "\\e[0;37;44m\\e[2J\\e[3;3HHello\n\r  \\e[30;47mWorld\\e[?25l");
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
         {0, 120, 60}}, // rows 25 to 49 never shown; the last row says so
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

// Where a frame's changes would take the colours away and back (the screen narrowed to 40
// columns, the rest of each row to the terminal's own colours, with a cell or two of the menu's
// on the rows between), the changes in the colours set now go first: one change of colours.
TEST(Renderer, ChangesInTheColoursSetNowGoFirst) {
    for (bool bce : {true, false}) {
        RenderOptions options{ColourDepth::ansi16, true, true, bce};
        Renderer r{};
        renderer_invalidate(r);
        ModelTerminal t(25, 80, bce);
        VideoAdapter wide = blank_screen(25, 80, 0x70);
        put(wide, 3, 30, "Yes", 0x70);
        put(wide, 10, 35, "PAS", 0x70);
        put(wide, 24, 0, "x", 0x70); // the last drawn in the menu's colours
        t.feed(frame(r, wide, 25, 80, options));
        VideoAdapter narrow = blank_screen(25, 40, 0x70);
        put(narrow, 3, 30, "No", 0x70);
        put(narrow, 10, 35, "S", 0x70);
        narrow.mode_count = 1;
        std::string out = frame(r, narrow, 25, 80, options);
        t.feed(out);
        expect_shows(t, narrow, options);
        std::string shown = picture(out);
        EXPECT_EQ(shown.find("\\e[30;47m"), std::string::npos) << bce << ": " << shown;
        EXPECT_LT(shown.find("No"), shown.find("\\e[m")) << bce << ": " << shown;
        EXPECT_LT(shown.find("S"), shown.find("\\e[m")) << bce << ": " << shown;
    }
}

// The adapter after a frame, its rows marked changed only where their cells differ.
VideoAdapter marked(const VideoAdapter& before, VideoAdapter after) {
    std::copy(before.row_changes, before.row_changes + MAX_TEXT_ROWS, after.row_changes);
    for (int row = 0; row < MAX_TEXT_ROWS; ++row)
        for (int column = 0; column < MAX_TEXT_COLUMNS; ++column)
            if (before.cells[row][column].glyph != after.cells[row][column].glyph ||
                before.cells[row][column].attribute != after.cells[row][column].attribute) {
                ++after.row_changes[row];
                break;
            }
    return after;
}

// Where most rows change to blanks of one colour, one erase makes them all: from the top left
// to the end of the screen's rows (ED 1) when the whole background changes, or from the first
// change to the end (ED) when a dialog closes, with the rows beyond the PC's screen erased back
// to the terminal's own colours. Rows that did not change but lie in the erase are drawn again;
// where the terminal is wider than the screen, or erases in no colour, none of it.
TEST(Renderer, ManyRowsBecomingBlankAreErasedAtOnce) {
    VideoAdapter error = blank_screen(25, 80, 0x07);
    put(error, 1, 2, "Error reading the file", 0x07);
    put(error, 3, 2, "Press a key", 0x07);
    VideoAdapter menu = blank_screen(25, 80, 0x70);
    for (int row = 1; row < 22; ++row)
        put(menu, row, 2, std::to_string(row) + ": a setting of the menu", 0x70);
    VideoAdapter closed = menu; // a dialog leaves its first row and nothing below
    for (int row = 2; row < 25; ++row)
        put(closed, row, 0, std::string(80, ' '), 0x70);
    struct Case {
        const char* name;
        int rows;
        int columns;
        bool bce;
        const VideoAdapter* before;
        const VideoAdapter* after;
        const char* erase; // expected in the frame, or null: none in the PC's colours
        size_t most_bytes;
    };
    const Case cases[] = {
        {"the background changes", 50, 80, true, &error, &menu, "\\e[25;80H\\e[30;47m\\e[1J", 640},
        {"on a terminal as tall as the screen", 25, 80, true, &error, &menu, "\\e[30;47m\\e[2J",
         640},
        {"a dialog closes", 50, 80, true, &menu, &closed, "\\e[J\\e[26H\\e[m\\e[J", 60},
        {"a dialog closes, the terminal as tall", 25, 80, true, &menu, &closed, "\\e[J", 40},
        {"a wider terminal", 50, 100, true, &menu, &closed, nullptr, 200},
        {"no bce", 50, 80, false, &menu, &closed, nullptr, 2000},
    };
    for (const Case& c : cases) {
        RenderOptions options{ColourDepth::ansi16, true, true, c.bce};
        Renderer r{};
        renderer_invalidate(r);
        ModelTerminal t(c.rows, c.columns, c.bce);
        VideoAdapter before = *c.before;
        std::string first;
        first.reserve(FRAME_ROOM);
        render_frame(r, before, c.rows, c.columns, options, first);
        t.feed(first);
        VideoAdapter after = marked(before, *c.after);
        std::string out;
        out.reserve(FRAME_ROOM);
        render_frame(r, after, c.rows, c.columns, options, out);
        t.feed(out);
        expect_shows(t, after, options);
        std::string shown = picture(out);
        if (c.erase != nullptr) {
            EXPECT_NE(shown.find(c.erase), std::string::npos) << c.name << ": " << shown;
        } else {
            EXPECT_EQ(shown.find("\\e[1J"), std::string::npos) << c.name << ": " << shown;
            EXPECT_EQ(shown.find("\\e[J"), std::string::npos) << c.name << ": " << shown;
        }
        EXPECT_LE(out.size(), c.most_bytes) << c.name << ": " << shown;
    }
}

TEST(Renderer, RandomFramesKeepTheTerminalEqualToTheAdapter) {
    struct Size {
        int rows;
        int columns;
    };
    // No colour with bce: a lit background is reverse video, which no erase gives.
    const RenderOptions configurations[] = {
        {ColourDepth::ansi16, true, true, false},
        {ColourDepth::ansi16, true, true, true},
        {ColourDepth::none, false, false, true},
        {ColourDepth::direct, true, true, true, true, true},
        {ColourDepth::direct, true, true, false, true, false, true}, // REP, no bce
        {ColourDepth::ansi256, true, true, true, false, true, true}, // REP with bce
        {ColourDepth::ansi16, true, true, false, false, true, true}, // double width, no bce
    };
    for (const RenderOptions& options : configurations) {
        bool bce = options.bce;
        for (Size size : {Size{25, 80}, Size{50, 80}, Size{30, 100}, Size{20, 60}}) {
            // Every row marked changed, or only those that are, as the adapter marks them.
            for (bool every_row : {true, false}) {
                std::mt19937 random(7);
                Renderer r{};
                renderer_invalidate(r);
                ModelTerminal t(size.rows, size.columns, bce);
                VideoAdapter v = blank_screen(25, 80);
                auto attribute = [&random] {
                    return static_cast<uint8_t>(random() % 4 == 0 ? random() : 7);
                };
                auto touched = [&v](int row) { ++v.row_changes[row]; };
                for (int step = 0; step < 200; ++step) {
                    if (random() % 20 == 0) { // a mode switch clears in one colour
                        uint8_t fill = attribute();
                        int16_t rows = random() % 2 ? 25 : 50;
                        int16_t columns = random() % 2 ? 40 : 80;
                        VideoAdapter before = v;
                        v = blank_screen(rows, columns, fill);
                        v.mode_count = before.mode_count + 1;
                        std::copy(before.row_changes, before.row_changes + MAX_TEXT_ROWS,
                                  v.row_changes);
                        for (int row = 0; row < MAX_TEXT_ROWS; ++row)
                            touched(row);
                    }
                    if (random() % 50 == 0) // a stop and continue: the terminal is unknown
                        renderer_invalidate(r);
                    if (random() % 8 == 0) { // a dialog closes: blanks from a row down
                        int from = static_cast<int>(random() % static_cast<unsigned>(v.rows));
                        int column = static_cast<int>(random() % 4);
                        uint8_t colours = attribute();
                        for (int row = from; row < v.rows; ++row) {
                            for (int c = row == from ? column : 0; c < v.columns; ++c)
                                v.cells[row][c] = Cell{' ', colours};
                            touched(row);
                        }
                    }
                    if (random() % 8 == 0) { // the whole screen in other colours
                        uint8_t colours = attribute();
                        for (int row = 0; row < v.rows; ++row) {
                            for (int c = 0; c < v.columns; ++c)
                                v.cells[row][c].attribute = colours;
                            touched(row);
                        }
                    }
                    int changes = static_cast<int>(random() % 40);
                    for (int i = 0; i < changes; ++i) {
                        int row = static_cast<int>(random() % static_cast<unsigned>(v.rows));
                        int column = static_cast<int>(random() % static_cast<unsigned>(v.columns));
                        v.cells[row][column] =
                            Cell{static_cast<uint8_t>(random() % 256), attribute()};
                        touched(row);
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
                        touched(row);
                    }
                    v.cursor_start = random() % 3 == 0 ? 0x20 : 6;
                    v.cursor_row = static_cast<int16_t>(random() % static_cast<unsigned>(v.rows));
                    v.cursor_column =
                        static_cast<int16_t>(random() % static_cast<unsigned>(v.columns));
                    std::string out;
                    out.reserve(FRAME_ROOM);
                    if (every_row) {
                        out = frame(r, v, size.rows, size.columns, options);
                    } else {
                        render_frame(r, v, size.rows, size.columns, options, out);
                    }
                    t.feed(out);
                    SCOPED_TRACE("bce " + std::to_string(bce) + ", depth " +
                                 std::to_string(static_cast<int>(options.depth)) + ", " +
                                 std::to_string(size.rows) + "x" + std::to_string(size.columns) +
                                 (every_row ? ", every row" : ", changed rows") + ", step " +
                                 std::to_string(step));
                    expect_shows(t, v, options);
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

TEST(Renderer, CursorTakesTheForegroundOfItsCell) {
    RenderOptions options{ColourDepth::direct, true, true, false, true, false};
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(2, 20, 0x70);
    put(v, 0, 2, "Tab size: ", 0x70);
    put(v, 1, 2, "x", 0x1E); // yellow on blue
    v.cursor_start = 6;      // the normal underline, as while a field is edited
    v.cursor_end = 7;
    v.cursor_row = 0;
    v.cursor_column = 12;
    frame(r, v, 25, 80, options);
    // Another cell in the same foreground: no new colour. Another foreground: OSC 12 once.
    v.cursor_column = 13;
    EXPECT_EQ(picture(frame(r, v, 25, 80, options)), " ");
    v.cursor_row = 1;
    v.cursor_column = 2;
    EXPECT_EQ(picture(frame(r, v, 25, 80, options)), "\n\r  \\e]12;rgb:ff/ff/55\\e\\");
    // Hidden, nothing to colour; shown again on brown text, in brown.
    v.cursor_start = 0x20;
    frame(r, v, 25, 80, options);
    v.cells[1][2].attribute = 0x16;
    v.cursor_start = 6;
    EXPECT_EQ(picture(frame(r, v, 25, 80, options)),
              "\\e[38;2;170;85;0;48;2;0;0;170mx\b\\e]12;rgb:aa/55/00\\e\\\\e[?25h");
    // A stop and continue gave the terminal's own colour back: sent again.
    renderer_invalidate(r);
    EXPECT_NE(frame(r, v, 25, 80, options).find("\x1b]12;rgb:aa/55/00\x1b\\"), std::string::npos);
}

// The text's colour where it stands out; black or white where it would be lost (the same colour,
// or one of about the same brightness such as cyan on green).
TEST(Renderer, CursorStaysVisibleOnEveryColourPair) {
    RenderOptions options{ColourDepth::direct, true, true, false, true, false};
    const struct {
        uint8_t attribute;
        const char* colour;
    } cases[] = {{0x70, "rgb:00/00/00"}, {0x07, "rgb:aa/aa/aa"}, {0x77, "rgb:00/00/00"},
                 {0x11, "rgb:ff/ff/ff"}, {0x00, "rgb:ff/ff/ff"}, {0x6E, "rgb:ff/ff/55"},
                 {0x23, "rgb:00/00/00"}, {0x2C, "rgb:00/00/00"}, {0x01, "rgb:ff/ff/ff"},
                 {0x46, "rgb:ff/ff/ff"}, {0x69, "rgb:ff/ff/ff"}, {0x7D, "rgb:00/00/00"},
                 {0x08, "rgb:55/55/55"}, {0x19, "rgb:55/55/ff"}, {0x7A, "rgb:55/ff/55"}};
    for (const auto& c : cases) {
        Renderer r{};
        renderer_invalidate(r);
        VideoAdapter v = blank_screen(1, 10, c.attribute);
        v.cursor_start = 6;
        std::string out = frame(r, v, 25, 80, options);
        EXPECT_NE(out.find(std::string("\x1b]12;") + c.colour + "\x1b\\"), std::string::npos)
            << int{c.attribute} << ": " << picture(out);
    }
}

TEST(Renderer, TooSmallTerminalSaysSoOnItsLastRow) {
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(25, 80, 0x70);
    put(v, 1, 2, "KOB 1.0 - configuration utility", 0x70);
    put(v, 20, 2, "ESC to quit", 0x70);
    // 80x24: only blanks fall outside, no notice.
    EXPECT_EQ(frame(r, v, 24, 80).find("enlarge"), std::string::npos);
    // 50x15: the text at the right and below is cut off, and the last row says so.
    std::string small = frame(r, v, 15, 50);
    EXPECT_NE(small.find("\x1b[15H\x1b[97;41mterminal 50x15 is smaller than 80x25: enlarge it"),
              std::string::npos)
        << picture(small);
    // Wider, the whole sentence; narrower, the short form.
    EXPECT_NE(frame(r, v, 15, 70)
                  .find("terminal 70x15 is smaller than the 80x25 screen: enlarge "
                        "it"),
              std::string::npos);
    std::string narrow = frame(r, v, 15, 30);
    EXPECT_NE(narrow.find("30x15 < 80x25: enlarge it"), std::string::npos) << picture(narrow);
    // Big enough again: the row shows the picture.
    ModelTerminal t(25, 80);
    t.cursor_visible = false;
    t.feed(frame(r, v, 25, 80));
    expect_shows(t, v, COLOUR);
    // The cursor alone outside counts too; inside it does not.
    v.cells[20][2].glyph = ' ';
    v.cursor_start = 6;
    v.cursor_row = 22;
    v.cursor_column = 5;
    EXPECT_NE(frame(r, v, 20, 80).find("terminal 80x20 is smaller"), std::string::npos);
    v.cursor_row = 10;
    EXPECT_EQ(frame(r, v, 20, 80).find("enlarge"), std::string::npos);
}

TEST(Renderer, FortyColumnsAreDrawnDoubleWidthWhereTheTerminalCan) {
    RenderOptions options{ColourDepth::ansi16, true, true, true, false, true};
    Renderer r{};
    renderer_invalidate(r);
    VideoAdapter v = blank_screen(2, 40, 0x70);
    put(v, 1, 2, "Hi", 0x70);
    // Every row double width first, then the cells as usual, in half as many columns.
    EXPECT_EQ(picture(frame(r, v, 2, 80, options)),
              "\\e[0;30;47m\\e[2J\\e[H\\e#6\n\\e#6  Hi\\e[?25l");
    // Back to 80 columns: every row single width again.
    VideoAdapter wide = blank_screen(2, 80, 0x70);
    std::string out = frame(r, wide, 2, 80, options);
    EXPECT_EQ(out.substr(0, 24), "\x1b[0;30;47m\x1b[2J\x1b[H\x1b#5\n\x1b#5") << picture(out);
    // Too narrow for double width: single, as elsewhere; and nothing of it where it cannot.
    EXPECT_EQ(frame(r, v, 2, 79, options).find("\x1b#6"), std::string::npos);
    Renderer plain{};
    renderer_invalidate(plain);
    EXPECT_EQ(frame(plain, v, 2, 80, COLOUR_BCE).find("\x1b#"), std::string::npos);
}
