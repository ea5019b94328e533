// The terminal host: shows the emulated PC on the terminal the program was started in and turns
// the terminal's input into BIOS key words. A frame goes out whenever the program is about to
// wait for a key, so the screen a key answers is always the one on show.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/bios_keyboard.h"
#include "platform/host.h"
#include "platform/video.h"
#include "terminal/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/locale_check.h"
#include "terminal/renderer.h"
#include "terminal/terminal.h"
#include "terminal/terminal_identity.h"
#include "terminal/tty.h"

namespace {

// Keys beyond what the BIOS buffer takes wait here.
constexpr int KEY_QUEUE_CAPACITY = 64;
// How long the terminal may take to answer the queries.
constexpr uint32_t PROBE_TIMEOUT_MS = 500;
constexpr size_t READ_CHUNK = 256;
// A read that left the terminal empty this recently answers "is a key waiting" without asking
// the terminal again: a key typed in between is one that came a moment later.
constexpr uint32_t DRAINED_FRESH_MS = 5;
// The exit status of a run whose terminal went away.
constexpr int TERMINAL_GONE_STATUS = 1;

struct Host {
    // A constructor that is not constexpr: the record is then zero in .bss and set up at start.
    // A constant one is in .data (the string points into itself), where every page written is
    // a copy of the file's.
    Host() {}
    TerminalKind kind;
    RenderOptions options;
    KeyDecoder decoder;
    std::vector<TerminalInput> inputs;
    uint16_t queue[KEY_QUEUE_CAPACITY];
    int queue_head;
    int queue_count;
    bool kitty_answered;
    bool modify_other_keys_answered;
    uint16_t modify_other_keys; // the mode it answered
    bool attributes_answered;
    TerminalIdentity identity;
    uint32_t probe_start_ms;
    bool probe_done;
    int rows; // the terminal's size, asked at start and after every resize signal
    int columns;
    bool drained;        // the last read took all the terminal had
    uint32_t drained_ms; // when
    std::string frame;   // kept between frames: no allocation per frame
    // Last, as its cells are: a screen of 25 rows keeps to the record's first pages.
    Renderer renderer;
};

Host host{};

uint32_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

[[noreturn]] void terminal_gone() {
    tty_restore();
    _exit(TERMINAL_GONE_STATUS);
}

void take_inputs() {
    for (const TerminalInput& input : host.inputs) {
        if (input.kind == InputKind::kitty_flags)
            host.kitty_answered = true;
        else if (input.kind == InputKind::modify_other_keys) {
            host.modify_other_keys_answered = true;
            host.modify_other_keys = input.value;
        } else if (input.kind == InputKind::device_attributes)
            host.attributes_answered = true;
        else if (input.kind == InputKind::secondary_attributes && !host.attributes_answered)
            host.identity = TerminalIdentity{true, input.value, input.detail};
        else if (input.kind == InputKind::key && host.queue_count < KEY_QUEUE_CAPACITY)
            host.queue[(host.queue_head + host.queue_count++) % KEY_QUEUE_CAPACITY] = input.value;
    }
    host.inputs.clear();
}

// As many queued keys into the BIOS buffer as it holds.
void top_up() {
    while (host.queue_count > 0 && bios_store_key(host.queue[host.queue_head])) {
        host.queue_head = (host.queue_head + 1) % KEY_QUEUE_CAPACITY;
        --host.queue_count;
    }
}

// Waits up to timeout_ms (-1: for ever) for input and decodes what came.
void read_input(int timeout_ms) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    int ready = ppoll(&fd, 1, timeout_ms < 0 ? nullptr : &timeout, &tty_wait_mask);
    if (ready < 0 && errno != EINTR)
        terminal_gone();
    if (ready > 0) {
        uint8_t bytes[READ_CHUNK];
        ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            terminal_gone(); // end of input, or EIO: nobody is there to answer
        if (n > 0) {
            host.drained = static_cast<size_t>(n) < sizeof bytes;
            host.drained_ms = now_ms();
            decoder_feed(host.decoder, bytes, static_cast<size_t>(n), host.drained_ms, host.inputs);
        }
    }
    decoder_settle(host.decoder, now_ms(), host.inputs);
    take_inputs();
}

void ask_terminal_size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        host.rows = size.ws_row;
        host.columns = size.ws_col;
    } else {
        host.rows = 25;
        host.columns = 80;
    }
}

void finish_probe();

// The first frame waits for the terminal's answers and carries the set-up they decide.
void send_frame() {
    finish_probe();
    host.frame.clear();
    render_frame(host.renderer, video_adapter(), host.rows, host.columns, host.options, host.frame);
    if (!host.frame.empty() && !tty_write(host.frame.data(), host.frame.size()))
        terminal_gone();
    tty_catch_outside_signals(); // once the first frame is out
}

// A resize repaints, even back to the same size; after a stop the terminal is taken again and
// repainted.
void handle_signals() {
    if (tty_continued) {
        tty_continued = 0;
        tty_reapply();
        renderer_invalidate(host.renderer);
        send_frame();
    }
    if (tty_resized) { // the terminal may have moved the cursor or lost cells: repaint
        tty_resized = 0;
        ask_terminal_size();
        renderer_invalidate(host.renderer);
        send_frame();
    }
}

// Asks for the kitty keyboard protocol's flags, what the terminal is (secondary attributes), the
// modifyOtherKeys mode and the device attributes, which every terminal answers; a kitty answer
// before the attributes means the protocol is there. The question goes out with the first set-up
// steps; the program loads its file while the terminal answers. The Linux console takes
// CSI ? 4 m for a setting of its own, so it is not asked that.
void start_probe() {
    const char* query =
        host.kind.linux_console ? "\x1b[?u\x1b[>c\x1b[c" : "\x1b[?u\x1b[>c\x1b[?4m\x1b[c";
    if (!tty_write(query, std::strlen(query)))
        terminal_gone();
    host.probe_start_ms = now_ms();
}

void take_keyboard(const TerminalAbilities& abilities);
void take_screen(const TerminalAbilities& abilities);

// Waits for what is left of the answers (keys typed meanwhile are kept), then sets up what
// they decide; the steps go out with the first frame.
void finish_probe() {
    if (host.probe_done)
        return;
    host.probe_done = true;
    while (!host.attributes_answered) {
        uint32_t elapsed = now_ms() - host.probe_start_ms;
        if (elapsed >= PROBE_TIMEOUT_MS)
            break;
        tty_catch_outside_signals(); // before the program waits
        read_input(static_cast<int>(PROBE_TIMEOUT_MS - elapsed));
    }
    const TerminalAbilities abilities = terminal_abilities(host.identity, std::getenv("TERM"));
    take_keyboard(abilities);
    take_screen(abilities);
}

void take_keyboard(const TerminalAbilities& abilities) {
    host.decoder.options.putty_keys = abilities.putty_keys;
    if (host.kitty_answered) {
        // Disambiguate, report alternate keys, report all keys: keypad keys become distinct.
        tty_step("\x1b[>13u", "\x1b[<u");
        return;
    }
    if (host.kind.linux_console) // its keypad application codes collide with F2 to F4
        return;
    tty_step("\x1b[?1036s\x1b[?1036h", "\x1b[?1036r"); // Alt as an ESC prefix
    static std::string keys_undo;                      // the step keeps a pointer to it
    keys_undo = modify_other_keys_undo(
        host.modify_other_keys_answered ? host.modify_other_keys : -1, abilities);
    tty_step("\x1b[>4;2m", keys_undo.c_str()); // modifyOtherKeys mode 2
    tty_step("\x1b=", "\x1b>");                // application keypad
    // Under mode 2 Ctrl+H comes as a sequence and xterm sends Ctrl+Backspace as a lone ^H.
    host.decoder.options.ctrl_h_is_ctrl_backspace = host.modify_other_keys_answered;
}

// The screen as this terminal can show it, decided once from TERM, COLORTERM, the terminal's
// answer and the user's palette setting; the cursor colour and the wheel set up to match.
void take_screen(const TerminalAbilities& abilities) {
    ColourDepth depth =
        palette_depth(answered_depth(host.kind.depth, abilities), std::getenv("KOBCFG_PALETTE"));
    // The Linux console would print an OSC string it does not know as text.
    bool cursor_colour = !host.kind.linux_console && depth != ColourDepth::none;
    host.options = RenderOptions{
        depth,         locale_is_utf8(), host.kind.cursor_styles,
        host.kind.bce, cursor_colour,    abilities.double_width_lines && !host.kind.linux_console};
    host.options.repeat = abilities.repeat && !host.kind.linux_console;
    if (cursor_colour) // the renderer sets it with every frame that shows the cursor
        tty_step("", abilities.cursor_colour_undo);
    if (!host.kind.linux_console && *abilities.wheel_setup != '\0')
        tty_step(abilities.wheel_setup, abilities.wheel_undo);
}

bool blank_cell(const Cell& cell) {
    return cp437_blank(cell.glyph);
}

// For after the alternate screen is left: the last picture's rows up to the last one that is not
// blank, as the PC's screen would keep them; the shell's prompt follows below.
std::string last_picture() {
    const VideoAdapter& video = video_adapter();
    int columns = std::min<int>(host.columns, video.columns);
    int last_row = -1;
    for (int r = 0; r < video.rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (!blank_cell(video.cells[r][c]))
                last_row = r;
    std::string out;
    for (int r = 0; r <= last_row; ++r) {
        int end = columns;
        while (end > 0 && blank_cell(video.cells[r][end - 1]))
            --end;
        int attribute = -1;
        for (int c = 0; c < end; ++c) {
            const Cell& cell = video.cells[r][c];
            if (cell.attribute != attribute) {
                out += sgr_sequence(cell.attribute, host.options.depth);
                attribute = cell.attribute;
            }
            append_glyph(out, cell.glyph, host.options.utf8);
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}

} // namespace

const char* terminal_refusal() {
    return tty_refusal();
}

bool terminal_start() {
    if (tty_refusal() != nullptr)
        return false;
    host.kind = terminal_kind(std::getenv("TERM"), std::getenv("COLORTERM"));
    host.options =
        RenderOptions{host.kind.depth, locale_is_utf8(), host.kind.cursor_styles, host.kind.bce};
    host.decoder.options.eight_bit = !host.options.utf8;
    renderer_invalidate(host.renderer);
    host.frame.reserve(2 * MAX_TEXT_ROWS * MAX_TEXT_COLUMNS);
    host.inputs.reserve(READ_CHUNK);
    ask_terminal_size();
    tty_enter_raw();
    tty_step("\x1b[?1049h", "\x1b[0m\x1b[?1049l");
    tty_step("", host.kind.cursor_styles ? "\x1b[0 q\x1b[?25h" : "\x1b[?25h");
    start_probe();
    return true;
}

void terminal_show_title(const char* title) {
    // The Linux console would print an OSC string it does not know as text.
    if (host.kind.linux_console)
        return;
    // Pushed on the terminal's title stack (where it has one) and popped on the way out.
    static std::string setup;
    setup = std::string("\x1b[22;0t\x1b]2;") + title + "\x1b\\";
    tty_step(setup.c_str(), "\x1b[23;0t");
}

void terminal_finish() {
    std::string picture = last_picture();
    tty_restore(picture.data(), picture.size());
}

void host_wait_for_key() {
    send_frame();
    for (;;) {
        top_up();
        if (bios_keys_stored() > 0)
            return;
        handle_signals();
        read_input(decoder_wait_ms(host.decoder, now_ms()));
    }
}

void host_poll_keys() {
    handle_signals();
    if (!host.drained || now_ms() - host.drained_ms > DRAINED_FRESH_MS)
        read_input(0);
    top_up();
}
