// The record being edited and the built-in defaults.
#include "program/config_record.h"

// The braces zero it, so binding_count starts at 0 and no binding counts as used. The full-screen
// run and --restore both load into this one object and fall back to a memcpy of CONFIG_RECORD_SIZE
// bytes from DEFAULT_CONFIG; --dump loads into a record of its own instead.
ConfigRecord current_config{};

// clang-format off
constinit const ConfigRecord DEFAULT_CONFIG = {
    .flags = WIDE_SCREEN,
    .force_width = 0,
    .force_height = 0,
    .binary_exts = "EXE,COM",
    .fold_exts = "C,CPP,H,PAS",
    .indent_exts = "C,CPP,H,ASM,PAS",
    .wrap_exts = "TXT,DOC",
    .wrap_column = 75,
    .case_sensitive = 0,
    .tab_size = 4,
    .strip_spaces = -1,
    .ascii_only_print = -1,
    .color_normal = 0x70,
    .color_message = 0x07,
    .color_selected = 0x07,
    .color_folded = 0x40,
    .binding_count = 56,
    .bindings = {
        {0x4B00, 1},  {0x4D00, 2},  {0x7300, 3},  {0x7400, 4},  {0x4700, 5},  {0x4F00, 6},
        {0x4800, 7},  {0x5000, 8},  {0x4900, 9},  {0x5100, 10}, {0x7700, 11}, {0x7500, 12},
        {0x2207, 13}, {0x3C00, 14}, {0x320D, 15}, {0x2106, 16}, {0x1205, 17}, {0x4E2B, 18},
        {0x4A2D, 19}, {0x1F13, 20}, {0x372A, 21}, {0x4100, 22}, {0x0E08, 23}, {0x5300, 24},
        {0x2004, 25}, {0x2D18, 26}, {0x3002, 27}, {0x250B, 28}, {0x1519, 29}, {0x260C, 30},
        {0x1615, 31}, {0x1414, 32}, {0x1709, 33}, {0x1C0D, 34}, {0x0F09, 35}, {0x3F00, 36},
        {0x1312, 37}, {0x5200, 38}, {0x1E01, 39}, {0x2308, 40}, {0x3B00, 40}, {0x180F, 41},
        {0x1117, 42}, {0x1910, 43}, {0x2E03, 44}, {0x2F16, 45}, {0x310E, 46}, {0x2C1A, 47},
        {0x1011, 48}, {0x1A1B, 49}, {0x1B1D, 50}, {0x1C0A, 51}, {0x3E00, 52}, {0x3D00, 53},
        {0x240A, 54}, {0x4000, 55},
    },
};

// The position is the command number that bindings store, so the order here has to agree with
// DEFAULT_CONFIG: {0x4B00, 1}, the left arrow, picks "left", and both 0x2308 and 0x3B00 carry 40
// and pick "help". An entry put in the middle would shift the later names away from the numbers
// already in bindings. Too many entries fail to compile, but too few leave null pointers at the
// end.
const char* const COMMAND_LABELS[COMMAND_COUNT + 1] = {
    "",
    "left", "right", "word left", "word right", "start of line", "end of line", "line up",
    "line down", "screen up", "screen down", "start of file", "end of file", "go to line",
    "show position", "match brace", "fold", "expand folds", "next error", "previous error",
    "search", "search files", "search case sens.", "delete prev char", "delete next char",
    "delete word", "delete line", "mark block", "kill", "yank", "lower case word",
    "upper case word", "transpose chars", "insert ASCII code", "insert <CR>", "insert <TAB>",
    "set word wrap", "reformat line", "toggle insert mode", "toggle auto indent", "help",
    "open file", "write file", "print file", "close file", "view files", "next file",
    "save all and exit", "quit", "start macro", "end macro", "play macro", "repeat key",
    "command to shell", "play tetris", "change screen mode",
};
// clang-format on
