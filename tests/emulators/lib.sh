# Real terminal emulators under Xvfb, for tests that tmux cannot show (key protocols, colours,
# the cursor). Source it from a bash script; everything it starts is its own and ends by PID
# when the script exits.
#
#   emu_setup                 own Xvfb (-displayfd, 1280x1024, 96 dpi, black root) and a fresh
#                             HOME, XDG_* folders and work folder $EMU_WORK; no session bus
#   emu_available NAME        true when emulator NAME can be started here
#   emu_names                 the emulators to run: $EMU_ONLY (names separated by blanks) or
#                             all of them, those not installed left out (said on stderr)
#   emu_start NAME COMMAND    starts emulator NAME (xterm kitty urxvt st alacritty xfce4-terminal
#                             konsole mlterm pterm qterminal zutty; screen and tmux-screen: xterm
#                             running GNU screen, or tmux with default-terminal screen) at 80x25
#                             cells in DejaVu Sans Mono, running the
#                             shell command COMMAND in $EMU_WORK under LANG=C.UTF-8 and the
#                             emulator's own TERM; waits for its window, measures its cell grid,
#                             puts the pointer in it. Sets EMU_NAME, EMU_PID, EMU_WINDOW and
#                             EMU_GRID ("X Y W H": the top left cell's corner and the cell size
#                             in pixels). The command's exit status lands in $EMU_WORK/status;
#                             $EMU_WORK/size holds `stty size` as the command found it. The
#                             command runs once: a second copy of the run script only waits.
#   emu_stop                  ends the emulator (by PID) and whatever it runs
#   emu_key KEY...            types xdotool keysyms (ctrl+m, Return, KP_Add...) 0.3 s apart
#   emu_type TEXT             types text
#   emu_wheel up|down [N]     turns the mouse wheel N notches (default 1) over the window
#   emu_shot FILE             a screenshot of the whole screen as binary PPM
#   emu_cell FILE ROW COL [bottom|top]
#                             the colours of one cell in a screenshot, most pixels first, as
#                             "RRGGBB:count ..."; the bottom quarter is where an underline cursor
#                             is drawn
#   emu_background FILE ROW COL   the colour most of one cell has (RRGGBB)
#   emu_extent FILE ROW       first and last column of ROW that differ from its last cell, or -
#   emu_wait_for CHECK...     runs the command CHECK (given a fresh screenshot as its last
#                             argument) until it succeeds, up to 10 s; a blinking cursor is met
#                             in one of the shots
#   emu_wait_file FILE        waits up to 10 s for FILE to be non-empty
#   emu_fail MESSAGE          fails the test, keeping the last screenshot in $EMU_KEEP if set
#
# Exit status 77 (skip) when Xvfb, xdotool or ImageMagick's import is missing.
set -euo pipefail

EMU_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
EMU_NAMES="xterm kitty urxvt st alacritty xfce4-terminal konsole mlterm screen tmux-screen pterm
    qterminal zutty"
EMU_KEY_DELAY=${EMU_KEY_DELAY:-0.3}

for emu_tool in Xvfb xdotool import xwininfo python3; do
    command -v "$emu_tool" >/dev/null 2>&1 || {
        echo "SKIP: $emu_tool missing" >&2
        exit 77
    }
done

EMU_TMP=""
EMU_XVFB_PID=""
EMU_PID=""
EMU_NAME=""
EMU_WINDOW=""
EMU_GRID=""
EMU_LAST_SHOT=""

emu_cleanup() {
    emu_stop
    if [ -n "$EMU_XVFB_PID" ]; then
        kill "$EMU_XVFB_PID" 2>/dev/null || true
        wait "$EMU_XVFB_PID" 2>/dev/null || true
        EMU_XVFB_PID=""
    fi
    [ -n "$EMU_TMP" ] && rm -rf "$EMU_TMP"
    EMU_TMP=""
}

emu_fail() {
    echo "FAIL${EMU_NAME:+ ($EMU_NAME)}: $*" >&2
    if [ -n "${EMU_KEEP:-}" ] && [ -n "$EMU_LAST_SHOT" ] && [ -e "$EMU_LAST_SHOT" ]; then
        mkdir -p "$EMU_KEEP"
        convert "$EMU_LAST_SHOT" "$EMU_KEEP/fail-${EMU_NAME:-none}-$(date +%s).png" || true
    fi
    exit 1
}

emu_setup() {
    EMU_TMP=$(mktemp -d)
    trap emu_cleanup EXIT
    mkdir -p "$EMU_TMP"/{home,config,cache,data,runtime,work}
    chmod 700 "$EMU_TMP/runtime"
    EMU_WORK=$EMU_TMP/work
    local fifo=$EMU_TMP/displayfd display=""
    mkfifo "$fifo"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -dpi 96 -br -nolisten tcp -noreset \
        5>"$fifo" >"$EMU_TMP/xvfb.log" 2>&1 &
    EMU_XVFB_PID=$!
    read -r -t 10 display <"$fifo" || true
    [ -n "$display" ] || emu_fail "Xvfb gave no display: $(cat "$EMU_TMP/xvfb.log")"
    export DISPLAY=:$display
}

emu_binary() {
    case $1 in
    st) command -v st || command -v stterm ;;
    screen) command -v screen >/dev/null && command -v xterm ;;
    tmux-screen) command -v tmux >/dev/null && command -v xterm ;;
    *) command -v "$1" ;;
    esac
}

emu_available() {
    emu_binary "$1" >/dev/null 2>&1
}

emu_names() {
    local name
    for name in ${EMU_ONLY:-$EMU_NAMES}; do
        if emu_available "$name"; then echo "$name"; else echo "-- $name: not installed" >&2; fi
    done
}

# The environment every emulator starts in: nothing of the caller's terminal or session. exec'd
# by the background job, so that the job's PID is the emulator's own.
emu_env() {
    exec env -i PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$EMU_TMP/home" \
        XDG_CONFIG_HOME="$EMU_TMP/config" XDG_CACHE_HOME="$EMU_TMP/cache" \
        XDG_DATA_HOME="$EMU_TMP/data" XDG_RUNTIME_DIR="$EMU_TMP/runtime" \
        DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent LANG=C.UTF-8 \
        WINIT_X11_SCALE_FACTOR=1 LIBGL_ALWAYS_SOFTWARE=1 "$@"
}

# The script the emulator runs: calibration cells until the harness has measured them, then the
# command, once.
emu_write_run_script() {
    local command=$1
    rm -f "$EMU_WORK/go" "$EMU_WORK/status" "$EMU_WORK/size" "$EMU_WORK/started"
    cat >"$EMU_TMP/run.sh" <<RUN
cd "$EMU_WORK" || exit 1
echo \$\$ >> "$EMU_TMP/runners"
if [ -e started ]; then exec sleep 600; fi
: > started
if [ -n "\$EMU_SETTLE" ]; then sleep "\$EMU_SETTLE"; fi
printf '\033[?25l\033[H\033[2J\033[48;5;201m \033[25;80H \033[m'
while [ ! -e go ]; do sleep 0.05; done
printf '\033[m\033[H\033[2J\033[?25h'
stty size > size
( $command )
echo \$? > status
exec sleep 600
RUN
}

emu_launch() {
    local name=$1 binary run="sh $EMU_TMP/run.sh" font="DejaVu Sans Mono"
    binary=$(emu_binary "$name")
    local log=$EMU_TMP/$name.log
    case $name in
    xterm)
        emu_env "$binary" -geometry 80x25+0+0 -fa "$font" -fs 11 -e $run ;;
    kitty)
        emu_env "$binary" --config NONE -o clear_all_shortcuts=yes -o font_family="$font" \
            -o font_size=11 -o remember_window_size=no -o initial_window_width=80c \
            -o initial_window_height=25c -o window_padding_width=0 -o placement_strategy=top-left \
            $run ;;
    urxvt)
        emu_env "$binary" -name CLS -geometry 80x25+0+0 -fn "xft:$font:size=11" +sb -b 0 -w 0 \
            -e $run ;;
    st)
        emu_env "$binary" -c CLS -g 80x25+0+0 -f "$font:size=11" -e $run ;;
    alacritty)
        cat >"$EMU_TMP/alacritty.yml" <<YML
window:
  dimensions:
    columns: 80
    lines: 25
  padding:
    x: 0
    y: 0
font:
  normal:
    family: $font
  size: 11
YML
        emu_env "$binary" --config-file "$EMU_TMP/alacritty.yml" -e $run ;;
    xfce4-terminal)
        emu_env EMU_SETTLE=0.3 "$binary" --disable-server --geometry 80x25+0+0 --hide-menubar \
            --hide-toolbar --hide-scrollbar --hide-borders --font "$font 11" -x $run ;;
    konsole)
        emu_env "$binary" --separate --builtin-profile --hide-menubar --hide-tabbar \
            --notransparency -p TerminalColumns=80 -p TerminalRows=25 \
            -p "Font=$font,11,-1,5,50,0,0,0,0,0" -e $run ;;
    mlterm)
        emu_env "$binary" --geometry 80x25+0+0 --type xft --aa --deffont "$font" --fontsize 15 \
            --sb=false -e $run ;;
    screen) # GNU screen in xterm: its own settings but the splash and detaching on a hang-up, its
        # sockets in a folder of ours
        mkdir -m 700 -p "$EMU_TMP/screen"
        printf 'startup_message off\nautodetach off\n' >"$EMU_TMP/screenrc"
        emu_env SCREENDIR="$EMU_TMP/screen" "$binary" -geometry 80x25+0+0 -fa "$font" -fs 11 \
            -e screen -c "$EMU_TMP/screenrc" $run ;;
    tmux-screen) # tmux in xterm with upstream's default terminal type, no status line
        printf 'set -g default-terminal screen\nset -g status off\n' >"$EMU_TMP/tmux.conf"
        emu_env TMUX_TMPDIR="$EMU_TMP" "$binary" -geometry 80x25+0+0 -fa "$font" -fs 11 \
            -e tmux -L emu -f "$EMU_TMP/tmux.conf" new-session $run ;;
    pterm)
        emu_env "$binary" -geometry 80x25+0+0 -fn "client:$font 11" -sb- -e $run ;;
    qterminal) # no option sets its size or font: a settings file of ours does
        mkdir -p "$EMU_TMP/config/qterminal.org"
        cat >"$EMU_TMP/config/qterminal.org/qterminal.ini" <<INI
[General]
font="$font,11,-1,5,50,0,0,0,0,0"
HideTabBarWithOneTab=true
MenuVisible=false
ScrollbarPosition=0
TerminalMargin=0
AskOnExit=false
SavePosSize=false
SaveSizeOnExit=true
SavePosOnExit=true
[MainWindow]
size=@Size(${QT_W:-724} ${QT_H:-454})
pos=@Point(0 0)
INI
        emu_env EMU_SETTLE=1.5 "$binary" -e "$run" ;;
    zutty)
        emu_env "$binary" -geometry 80x25 -font DejaVuSansMono -fontsize 15 -border 0 -quiet \
            -e $run ;;
    *) emu_fail "unknown emulator $name" ;;
    esac >"$log" 2>&1 &
    EMU_PID=$!
}

# The largest visible child of the root window: the terminal's top-level window.
emu_find_window() {
    xwininfo -root -children 2>/dev/null | awk '
        /^ +0x[0-9a-f]+ / {
            id = $1
            if (match($0, /[0-9]+x[0-9]+\+/)) {
                split(substr($0, RSTART, RLENGTH - 1), wh, "x")
                area = wh[1] * wh[2]
                if (area > best) { best = area; win = id }
            }
        }
        END { if (best > 100) print win }' | while read -r id; do
        if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then echo "$id"; fi
    done
}

emu_start() {
    local name=$1 command=$2 i
    emu_available "$name" || emu_fail "no $name here"
    EMU_NAME=$name
    emu_write_run_script "$command"
    emu_launch "$name"
    EMU_WINDOW=""
    for ((i = 0; i < 200; i++)); do
        EMU_WINDOW=$(emu_find_window | head -1)
        [ -n "$EMU_WINDOW" ] && break
        kill -0 "$EMU_PID" 2>/dev/null || emu_fail "$name ended: $(tail -5 "$EMU_TMP/$name.log")"
        sleep 0.05
    done
    [ -n "$EMU_WINDOW" ] || emu_fail "$name showed no window"
    EMU_GRID=""
    local shot=$EMU_TMP/calibration.ppm
    for ((i = 0; i < 100; i++)); do
        emu_shot "$shot"
        EMU_GRID=$(python3 "$EMU_LIB_DIR/pixels.py" grid "$shot" 2>/dev/null) && break
        EMU_GRID=""
        sleep 0.1
    done
    [ -n "$EMU_GRID" ] || emu_fail "$name drew no calibration cells"
    # The window that shows the cells: a terminal may have mapped another one first.
    EMU_WINDOW=$(emu_find_window | head -1)
    [ -n "$EMU_WINDOW" ] || emu_fail "$name lost its window"
    # The pointer a quarter across and half down the cell area: inside the inner window (mlterm
    # reads keys only there), below any tool bar, in the left pane after a split.
    local x y w h
    read -r x y w h <<<"$EMU_GRID"
    xdotool mousemove "$(awk -v x="$x" -v w="$w" 'BEGIN { printf "%d", x + 20 * w }')" \
        "$(awk -v y="$y" -v h="$h" 'BEGIN { printf "%d", y + 12.5 * h }')"
    # The X focus on the window, as a window manager would give it: without it urxvt and st
    # draw the cursor hollow, as for a window in the background. Not in mlterm, which then reads
    # no keys (it takes them on its inner window, through the pointer's focus).
    [ "$name" = mlterm ] || xdotool windowfocus "$EMU_WINDOW" 2>/dev/null || true
    : >"$EMU_WORK/go"
    emu_wait_file "$EMU_WORK/size"
}

emu_stop() {
    if [ -n "$EMU_PID" ]; then
        kill "$EMU_PID" 2>/dev/null || true
        local i
        for ((i = 0; i < 40; i++)); do
            kill -0 "$EMU_PID" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$EMU_PID" 2>/dev/null || true
        wait "$EMU_PID" 2>/dev/null || true
        EMU_PID=""
    fi
    # Each copy of the run script leads the session of its pty; its process group holds the
    # command (sh runs it without job control). xfce4-terminal and konsole may leave a window
    # process of their own behind: the hang-up of the pty ends those groups, this makes sure.
    if [ -n "$EMU_TMP" ] && [ -e "$EMU_TMP/runners" ]; then
        local pid
        while read -r pid; do
            kill -- "-$pid" 2>/dev/null || true
        done <"$EMU_TMP/runners"
        rm -f "$EMU_TMP/runners"
    fi
    # Its window gone, so that the next emulator's window is not mistaken for it.
    if [ -n "$EMU_WINDOW" ]; then
        local j
        for ((j = 0; j < 40; j++)); do
            xwininfo -id "$EMU_WINDOW" 2>/dev/null | grep -q "Map State: IsViewable" || break
            sleep 0.05
        done
    fi
    EMU_WINDOW=""
}

emu_key() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep "$EMU_KEY_DELAY"
    done
}

emu_type() {
    xdotool type --delay 50 "$1"
    sleep "$EMU_KEY_DELAY"
}

emu_wheel() {
    local direction=$1 count=${2:-1} button=4 i
    [ "$direction" = down ] && button=5
    for ((i = 0; i < count; i++)); do
        xdotool click "$button"
        sleep 0.1
    done
    sleep "$EMU_KEY_DELAY"
}

emu_shot() {
    import -window root -depth 8 "ppm:$1"
    EMU_LAST_SHOT=$1
}

emu_cell() {
    local x y w h
    read -r x y w h <<<"$EMU_GRID"
    python3 "$EMU_LIB_DIR/pixels.py" cell "$1" "$x" "$y" "$w" "$h" "$2" "$3" ${4:+"$4"}
}

emu_background() {
    emu_cell "$1" "$2" "$3" | awk '{ split($1, a, ":"); print a[1] }'
}

emu_extent() {
    local x y w h
    read -r x y w h <<<"$EMU_GRID"
    python3 "$EMU_LIB_DIR/pixels.py" extent "$1" "$x" "$y" "$w" "$h" "$2"
}

emu_wait_for() {
    local i shot=$EMU_TMP/wait.ppm
    for ((i = 0; i < 40; i++)); do
        emu_shot "$shot"
        "$@" "$shot" && return 0
        sleep 0.25
    done
    return 1
}

emu_wait_file() {
    local i
    for ((i = 0; i < 200; i++)); do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    emu_fail "no file $1"
}
