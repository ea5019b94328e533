// The terminal host: shows the emulated PC on the terminal the program was started in and turns
// the terminal's input into BIOS key words. A frame goes out whenever the program is about to
// wait for a key, so the screen a key answers is always the one on show.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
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
#include "terminal/tty.h"

namespace {

// Keys beyond what the BIOS buffer takes wait here.
constexpr int KEY_QUEUE_CAPACITY = 64;
// How long the terminal may take to answer the keyboard protocol query.
constexpr uint32_t PROBE_TIMEOUT_MS = 500;
constexpr size_t READ_CHUNK = 256;
// The exit status of a run whose terminal went away.
constexpr int TERMINAL_GONE_STATUS = 1;

struct Host {
    TerminalKind kind;
    RenderOptions options;
    Renderer renderer;
    KeyDecoder decoder;
    std::vector<TerminalInput> inputs;
    uint16_t queue[KEY_QUEUE_CAPACITY];
    int queue_head;
    int queue_count;
    bool kitty_answered;
    bool attributes_answered;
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
        else if (input.kind == InputKind::device_attributes)
            host.attributes_answered = true;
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
        if (n > 0)
            decoder_feed(host.decoder, bytes, static_cast<size_t>(n), now_ms(), host.inputs);
    }
    decoder_settle(host.decoder, now_ms(), host.inputs);
    take_inputs();
}

void terminal_size(int& rows, int& columns) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    } else {
        rows = 25;
        columns = 80;
    }
}

void send_frame() {
    int rows = 0;
    int columns = 0;
    terminal_size(rows, columns);
    std::string frame;
    render_frame(host.renderer, video_adapter(), rows, columns, host.options, frame);
    if (!frame.empty() && !tty_write(frame.data(), frame.size()))
        terminal_gone();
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
        renderer_invalidate(host.renderer);
        send_frame();
    }
}

// Asks for the kitty keyboard protocol's flags and the device attributes, which every terminal
// answers; a kitty answer before the attributes means the protocol is there. Keys typed
// meanwhile are kept.
void probe_keyboard_protocol() {
    static constexpr char QUERY[] = "\x1b[?u\x1b[c";
    if (!tty_write(QUERY, sizeof QUERY - 1))
        terminal_gone();
    uint32_t start = now_ms();
    while (!host.attributes_answered) {
        uint32_t elapsed = now_ms() - start;
        if (elapsed >= PROBE_TIMEOUT_MS)
            break;
        read_input(static_cast<int>(PROBE_TIMEOUT_MS - elapsed));
    }
}

void take_keyboard() {
    if (host.kitty_answered) {
        // Disambiguate, report alternate keys, report all keys: keypad keys become distinct.
        tty_step("\x1b[>13u", "\x1b[<u");
        return;
    }
    if (host.kind.linux_console) // its keypad application codes collide with F2 to F4
        return;
    tty_step("\x1b[?1036s\x1b[?1036h", "\x1b[?1036r"); // Alt as an ESC prefix
    tty_step("\x1b[>4;2m", "\x1b[>4m");                // modifyOtherKeys mode 2
    tty_step("\x1b=", "\x1b>");                        // application keypad
}

bool blank_cell(const Cell& cell) {
    return cp437_blank(cell.glyph);
}

// After the alternate screen is left: the last picture's rows up to the last one that is not
// blank, as the PC's screen would keep them; the shell's prompt follows below.
void leave_last_picture() {
    const VideoAdapter& video = video_adapter();
    int rows = 0;
    int columns = 0;
    terminal_size(rows, columns);
    columns = std::min<int>(columns, video.columns);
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
                out += "\x1b[" + sgr_parameters(cell.attribute, host.options.depth) + "m";
                attribute = cell.attribute;
            }
            append_glyph(out, cell.glyph, host.options.utf8);
        }
        out += "\x1b[0m\r\n";
    }
    tty_write(out.data(), out.size());
}

} // namespace

bool terminal_start() {
    if (!tty_usable())
        return false;
    host.kind = terminal_kind(std::getenv("TERM"), std::getenv("COLORTERM"));
    host.options =
        RenderOptions{host.kind.depth, locale_is_utf8(), host.kind.cursor_styles, host.kind.bce};
    renderer_invalidate(host.renderer);
    tty_enter_raw();
    tty_step("\x1b[?1049h", "\x1b[0m\x1b[?1049l");
    tty_step("", host.kind.cursor_styles ? "\x1b[0 q\x1b[?25h" : "\x1b[?25h");
    probe_keyboard_protocol();
    take_keyboard();
    return true;
}

void terminal_finish() {
    tty_restore();
    leave_last_picture();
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
    read_input(0);
    top_up();
}
