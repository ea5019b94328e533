# The real program in each real emulator: the PC's colours on the menu and in the colour
# dialog, the cursor in the colour of its text while a field is edited, the 40-column mode, the
# notice of a terminal too small, the wheel doing nothing, keys reaching the key map as the PC's
# words (read back from the saved KOB.CFG), the terminal's own cursor back after the run, and the
# same keys sending the same bytes before and after it. Screenshots go to $EMU_KEEP when it is set.
source "$(dirname "$0")/lib.sh"

KOBCFG=$(realpath "$1")

# What each emulator is expected to do: the colour depth kobcfg takes there (direct, 256, or 16
# where GNU screen cuts colours to its outer terminal's eight),
# whether it draws double-width lines, how it colours the cursor (cursor: as OSC 12 sets it; text:
# konsole, which takes no OSC 12 but draws the cursor in its cell's text colour by itself; own:
# mlterm, which takes no OSC 12 and draws an underline cursor in its default foreground, black;
# block:COLOUR: pterm and zutty, which take neither OSC 12 nor a cursor shape),
# and the words of keys
# that legacy bytes cannot tell apart: keypad + with NumLock off (main-row + where the terminal
# ignores the application keypad; keypad - and * go with it), Ctrl+M, Ctrl+Enter, keypad Enter and Ctrl+Backspace (Enter,
# Enter, Enter and Ctrl+H where the terminal sends the legacy bytes; Ctrl+J for alacritty's
# keypad Enter).
expect() {
    case $1 in
    xterm) echo "direct dwl cursor 0x4E2B 0x320D 0x1C0A 0x1C0D 0x0E7F" ;;
    kitty) echo "direct - cursor 0x4E2B 0x320D 0x1C0A 0x1C0D 0x0E7F" ;;
    urxvt) echo "256 - cursor 0x4E2B 0x1C0D 0x1C0D 0x1C0D 0x2308" ;;
    st) echo "direct - cursor 0x0D2B 0x1C0D 0x1C0D 0x1C0D 0x2308" ;;
    alacritty) echo "direct - cursor 0x0D2B 0x1C0D 0x1C0D 0x240A 0x2308" ;;
    xfce4-terminal) echo "direct - cursor 0x4E2B 0x1C0D 0x1C0D 0x1C0D 0x2308" ;;
    konsole) echo "direct dwl text 0x0D2B 0x1C0D 0x1C0D 0x1C0D 0x2308" ;;
    mlterm) echo "direct dwl own 0x4E2B 0x320D 0x1C0A 0x1C0D 0x0E7F" ;;
    screen) echo "16 - own 0x4E2B 0x1C0D 0x1C0D 0x1C0D 0x2308" ;;
    tmux-screen) echo "256 - cursor 0x4E2B 0x1C0D 0x1C0D 0x1C0D 0x2308" ;;
    pterm) echo "direct - block:00FF00 0x4E2B 0x1C0D 0x1C0D 0x1C0D 0x0E08" ;;
    qterminal) echo "direct - text 0x0D2B 0x1C0D 0x1C0D 0x1C0D 0x0E08" ;;
    zutty) echo "256 - block:FFFFFF 0x4E2B 0x320D 0x1C0A 0x1C0D 0x0E7F" ;;
    esac
}

# Keys only some terminals tell apart, or tell otherwise, as "keysym:command:word": PuTTY's keypad
# / and Shift+F1; inside GNU screen or tmux under xterm's default 8-bit meta Alt+a arrives as á.
extra_keys() {
    case $1 in
    pterm) echo "KP_Divide:11:0x352F shift+F1:12:0x5400" ;;
    screen | tmux-screen) echo "alt+a:2:0x00A0" ;;
    esac
}

# The cursor's colour at a field of the given text and background: OSC 12 takes the PC's own
# whatever the depth, black where the text's colour would be lost (cyan on green); alacritty draws
# it there in its own foreground (C5C8C6), which is seen as well. konsole takes the text's colour
# whatever the background, mlterm always its black.
cursor_colour() {
    case $cursor:$1 in
    block:*) echo "${cursor#block:}" ;;
    *:black | own:*) echo 000000 ;;
    *:yellow) echo FFFF55 ;;
    text:cyan) echo 00AAAA ;;
    cursor:cyan) if [ "$name" = alacritty ]; then echo C5C8C6; else echo 000000; fi ;;
    esac
}

# The PC's colours as the terminal shows them at each depth; at 16 (GNU screen over an outer
# terminal of 8 colours by its type) in xterm's own palette.
declare -A PC_COLOURS=(
    [direct]="black=000000 grey=AAAAAA brown=AA5500 blue=0000AA green=00AA00 red=AA0000 yellow=FFFF55"
    [256]="black=000000 grey=A8A8A8 brown=AF5F00 blue=0000AF green=00AF00 red=AF0000 yellow=FFFF5F"
    [16]="black=000000 grey=E5E5E5 brown=CDCD00 blue=0000EE green=00CD00 red=CD0000 yellow=FFFF00"
)
colour() {
    local entry
    for entry in ${PC_COLOURS[$depth]}; do
        [ "${entry%=*}" = "$1" ] && echo "${entry#*=}"
    done
    return 0
}

keep() { # keep a screenshot as PNG for a person to look at
    [ -n "${EMU_KEEP:-}" ] || return 0
    mkdir -p "$EMU_KEEP"
    convert "$2" -crop "$(window_crop)" "$EMU_KEEP/$EMU_NAME-$1.png"
}

window_crop() {
    local x y w h
    read -r x y w h <<<"$EMU_GRID"
    awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" \
        'BEGIN { printf "%dx%d+0+0", 2 * x + 80 * w, 2 * y + 25 * h }'
}

# Checks, given a screenshot as the last argument.
# Within 8 of each other in every channel: mlterm shows a 24-bit colour that close to one of its
# 256 in that one's colour (the PC's light grey as A8A8A8, blue as 0000AF).
near() {
    local a=$1 b=$2 i d
    for i in 0 2 4; do
        d=$((16#${a:i:2} - 16#${b:i:2}))
        ((d >= -8 && d <= 8)) || return 1
    done
}
background_is() { near "$(emu_background "$4" "$1" "$2")" "$3"; }
has_colour() { emu_cell "$4" "$1" "$2" | grep -q "$3:"; }
# The cursor: a line of its colour at least a cell wide in the bottom quarter of its cell,
# somewhere on the row between two columns (blinking terminals are met in one of the shots).
# An underline, as the PC's field cursor is: the rest of that cell holds less of its colour.
cursor_in() {
    local row=$1 first=$2 last=$3 want=$4 shot=$5 c w
    read -r _ _ w _ <<<"$EMU_GRID"
    if [ "${cursor%%:*}" = block ]; then # its own block: the whole cell in its colour
        for ((c = first; c <= last; c++)); do
            [ "$(pixels_of "$want" "$shot" "$row" "$c" bottom)" -ge "${w%.*}" ] &&
                [ "$(pixels_of "$want" "$shot" "$row" "$c" top)" -ge "${w%.*}" ] && return 0
        done
        return 1
    fi
    for ((c = first; c <= last; c++)); do
        if [ "$(pixels_of "$want" "$shot" "$row" "$c" bottom)" -ge "${w%.*}" ]; then
            [ "$(pixels_of "$want" "$shot" "$row" "$c" top)" -lt "${w%.*}" ] ||
                emu_fail "the cursor at row $row column $c is not an underline"
            return 0
        fi
    done
    return 1
}
pixels_of() { # COLOUR SHOT ROW COLUMN BAND: how many pixels of the band have the colour
    emu_cell "$2" "$3" "$4" "$5" | tr ' ' '\n' |
        awk -F: -v want="$1" '$1 == want { n = $2 } END { print n + 0 }'
}
# After the run the terminal's own cursor is back: shown below the last picture (whose rows are
# yellow on brown, where the terminal's resizes left the normal screen's cursor) and the line on
# standard error, in the terminal's own colour, not the yellow it had at the save question. A
# block, or the hollow one of a terminal without the focus, covers more than a cell's width of
# pixels in colours other than the row's background.
end_row() { # the row the cursor waits at after the run, or nothing
    local r row=""
    for ((r = 0; r < 23; r++)); do
        near "$(emu_background "$1" "$r" 2)" "$(colour brown)" && row=$((r + 2))
    done
    echo "$row"
}
own_cursor_back() {
    local row=$1 own w
    own=$(emu_background "$2" "$row" 40)
    read -r _ _ w _ <<<"$EMU_GRID"
    emu_cell "$2" "$row" 0 | tr ' ' '\n' | awk -F: -v own="$own" -v w="${w%.*}" -v pc="$(colour yellow)" '
        $1 == pc { yellow = 1 } $1 != own { n += $2 }
        END { exit !(n >= w && !yellow) }'
}
menu_shown() { background_is 1 2 "$(colour grey)" "$1" && has_colour 1 3 "$(colour black)" "$1"; }
same_picture() { cmp -s "$1" "$2"; }
different_from() { ! cmp -s "$1" "$2"; }
# A row from column 0 to 30 in the notice's red.
notice_row() {
    local r
    for ((r = 5; r < 25; r++)); do
        background_is "$r" 0 "$(colour red)" "$1" && background_is "$r" 30 "$(colour red)" "$1" &&
            return 0
    done
    return 1
}

run_in() {
    local name=$1 expected shot=$EMU_WORK/shot.ppm
    local ctrl_m ctrl_enter kp_enter ctrl_backspace
    read -r depth dwl cursor kp_add ctrl_m ctrl_enter kp_enter ctrl_backspace <<<"$(expect "$name")"
    rm -rf "${EMU_WORK:?}"/*
    emu_start "$name" "sh '$EMU_TMP/around.sh' '$KOBCFG'"
    log_keys keys_before
    # The load error screen, then the menu in black on the PC's light grey.
    sleep 0.5
    emu_key Return
    emu_wait_for menu_shown || emu_fail "menu not black on $(colour grey): $(emu_cell "$EMU_LAST_SHOT" 1 3)"
    keep menu "$EMU_LAST_SHOT"

    # The wheel: the menu stays as it is (no remapping dialog for an arrow key).
    emu_shot "$EMU_WORK/before.ppm"
    emu_wheel down 3
    emu_wheel up 2
    sleep 0.5
    emu_shot "$EMU_WORK/after.ppm"
    same_picture "$EMU_WORK/before.ppm" "$EMU_WORK/after.ppm" || {
        keep wheel "$EMU_WORK/after.ppm"
        emu_fail "the wheel changed the screen"
    }

    # Esc alone leaves the colour dialog (GNU screen holds it back while mouse reports are on).
    emu_key e
    emu_wait_for different_from "$EMU_WORK/before.ppm" || emu_fail "no colour dialog"
    emu_key Escape
    emu_wait_for same_picture "$EMU_WORK/before.ppm" || {
        keep dialog-esc "$EMU_LAST_SHOT"
        emu_fail "Esc did not leave the colour dialog"
    }

    # A field being edited: the cursor in the text's black.
    emu_key 9
    emu_wait_for background_is 1 3 "$(colour grey)" || emu_fail "no field"
    emu_wait_for cursor_in 1 22 27 "$(cursor_colour black)" || {
        keep field "$EMU_LAST_SHOT"
        emu_fail "no black cursor at the field"
    }
    keep field "$EMU_LAST_SHOT"
    emu_key Return

    # The colour dialog's background list: brown is brown, blue is blue.
    emu_wait_for menu_shown || emu_fail "menu not back after the field"
    emu_key e
    sleep 0.3
    emu_key 1
    emu_wait_for background_is 9 5 "$(colour brown)" ||
        emu_fail "brown sample is $(emu_background "$EMU_LAST_SHOT" 9 5)"
    background_is 4 5 "$(colour blue)" "$EMU_LAST_SHOT" || emu_fail "blue sample not blue"
    keep backgrounds "$EMU_LAST_SHOT"
    # Normal text yellow on brown: the field's cursor turns yellow.
    emu_key 7 f
    emu_wait_for background_is 1 2 "$(colour brown)" || emu_fail "menu not on brown"
    emu_key 9
    emu_wait_for cursor_in 1 22 27 "$(cursor_colour yellow)" || {
        keep field-yellow "$EMU_LAST_SHOT"
        emu_fail "no $(cursor_colour yellow) cursor at the field in yellow on brown"
    }
    keep field-yellow "$EMU_LAST_SHOT"
    emu_key Return
    # Cyan on green, as bright as each other: the cursor black where kobcfg sets its colour, or it
    # would be lost.
    emu_key e
    sleep 0.3
    emu_key 1 3 4
    emu_wait_for background_is 1 2 "$(colour green)" || emu_fail "menu not on green"
    emu_key 9
    emu_wait_for cursor_in 1 22 27 "$(cursor_colour cyan)" || {
        keep field-cyan "$EMU_LAST_SHOT"
        emu_fail "no $(cursor_colour cyan) cursor at the field in cyan on green"
    }
    keep field-cyan "$EMU_LAST_SHOT"
    emu_key Return
    emu_key e
    sleep 0.3
    emu_key 1 7 f
    emu_wait_for background_is 1 2 "$(colour brown)" || emu_fail "menu not back on brown"

    # 40 columns: double width where the terminal draws DECDWL lines, else the left half.
    emu_key 1
    if [ "$dwl" = dwl ]; then
        emu_wait_for background_is 0 78 "$(colour brown)" || emu_fail "40 columns not double width"
    else
        emu_wait_for background_is 0 38 "$(colour brown)" || emu_fail "40 columns not shown"
        background_is 0 45 "$(colour brown)" "$EMU_LAST_SHOT" && emu_fail "40 columns wider than 40"
    fi
    keep forty "$EMU_LAST_SHOT"
    emu_key 1
    emu_wait_for background_is 0 78 "$(colour brown)" || emu_fail "80 columns not back"

    # Too small: the notice on the last row; big enough again: gone.
    local geometry x y w h
    geometry=$(xdotool getwindowgeometry "$EMU_WINDOW" | awk '/Geometry/ { print $2 }')
    read -r x y w h <<<"$EMU_GRID"
    xdotool windowsize "$EMU_WINDOW" "$(awk -v x="$x" -v w="$w" 'BEGIN { printf "%d", 2 * x + 50 * w }')" \
        "$(awk -v y="$y" -v h="$h" 'BEGIN { printf "%d", y + 16 * h }')"
    emu_wait_for notice_row || {
        keep small "$EMU_LAST_SHOT"
        emu_fail "no notice in a small terminal"
    }
    keep small "$EMU_LAST_SHOT"
    xdotool windowsize "$EMU_WINDOW" "${geometry%x*}" "${geometry#*x}"
    emu_wait_for background_is 24 70 "$(colour brown)" || emu_fail "size not back"
    notice_row "$EMU_LAST_SHOT" && emu_fail "the notice stayed"

    # Keys to the key map, each bound to a command of its own; where two keys give one word the
    # later binding holds.
    # Keypad 5 with NumLock off gives nothing (qterminal sends CSI O E, not E for the colour dialog).
    emu_shot "$EMU_WORK/before.ppm"
    emu_key KP_Begin
    sleep 0.5
    emu_shot "$EMU_WORK/after.ppm"
    same_picture "$EMU_WORK/before.ppm" "$EMU_WORK/after.ppm" || {
        keep keypad-5 "$EMU_WORK/after.ppm"
        emu_fail "keypad 5 changed the screen"
    }

    local key number keys="F9:40 ctrl+Left:5 alt+a:2 KP_Add:18 ctrl+m:6 ctrl+Return:7 KP_Enter:8"
    keys="$keys ctrl+BackSpace:9 KP_Subtract:19 KP_Multiply:20 ctrl+i:10"
    local kp_subtract=0x4A2D kp_multiply=0x372A ctrl_i=0x1709
    [ "$kp_add" = 0x4E2B ] || kp_subtract=0x0C2D kp_multiply=0x092A
    [ "$ctrl_m" = 0x320D ] || ctrl_i=0x0F09 # Tab where Ctrl+M is Enter
    local -A words=([F9]=0x4300 [ctrl+Left]=0x7300 [alt+a]=0x1E00 [KP_Add]=$kp_add
        [KP_Subtract]=$kp_subtract [KP_Multiply]=$kp_multiply [ctrl+i]=$ctrl_i
        [ctrl+m]=$ctrl_m [ctrl+Return]=$ctrl_enter [KP_Enter]=$kp_enter
        [ctrl+BackSpace]=$ctrl_backspace)
    local extra
    for extra in $(extra_keys "$name"); do
        [[ " $keys " == *" ${extra%:*} "* ]] || keys="$keys ${extra%:*}"
        words[${extra%%:*}]=${extra##*:}
    done
    local -A bound=()
    for key in $keys; do
        number=${key#*:}
        emu_key "${key%:*}"
        sleep 0.3
        emu_key BackSpace BackSpace # the field holds the key's command so far
        emu_type "$number"
        emu_key Return
        emu_wait_for background_is 1 2 "$(colour brown)" || emu_fail "menu not back after ${key%:*}"
        bound[${words[${key%:*}]}]=$number
    done
    emu_key Escape
    sleep 0.3
    emu_key y
    emu_wait_file "$EMU_WORK/kobcfg_status"
    [ "$(cat "$EMU_WORK/kobcfg_status")" = 0 ] ||
        emu_fail "exit status $(cat "$EMU_WORK/kobcfg_status")"
    # GNU screen keeps its alternate screen off by default: the last frame stays, brown to the
    # end, and the cursor cannot be told from it.
    local row
    emu_shot "$shot"
    if [ "$name" != screen ]; then
        row=$(end_row "$shot")
        [ -n "$row" ] || emu_fail "no last picture after the run"
        emu_wait_for own_cursor_back "$row" || {
            keep end "$EMU_LAST_SHOT"
            emu_fail "not the terminal's own cursor after the run: $(emu_cell "$EMU_LAST_SHOT" "$row" 0)"
        }
    fi
    keep end "$EMU_LAST_SHOT"
    # The terminal as it was: the same keys send the same bytes to a program that asks for nothing.
    log_keys keys_after
    emu_wait_file "$EMU_WORK/status"
    cmp -s "$EMU_WORK/keys_before" "$EMU_WORK/keys_after" ||
        emu_fail "keys send other bytes after the run: $(paste -d' ' "$EMU_WORK/keys_before" \
            "$EMU_WORK/keys_after" | tr '\n' ';')"
    local dump word
    dump=$("$KOBCFG" --dump "$EMU_WORK/KOB.CFG") || emu_fail "no KOB.CFG saved"
    for word in "${!bound[@]}"; do
        grep -qE "(\($word\)|^key $word) *= ${bound[$word]} " <<<"$dump" || # a key without a name
            emu_fail "no binding $word = ${bound[$word]}: $(grep '^key' <<<"$dump" | tail -5)"
    done
    grep -q "^color_normal = 0x6E " <<<"$dump" ||
        emu_fail "colour not saved: $(grep color_normal <<<"$dump")"
    echo "ok $name: $depth colour, 40 columns $([ "$dwl" = dwl ] && echo double || echo single)," \
        "cursor colour $(case $cursor in cursor) echo followed ;; text) echo "the text's (its own rule)" ;;
            block:*) echo "its own block's" ;; *) echo "its own black" ;; esac)," \
        "keypad + $kp_add, Ctrl+M $ctrl_m, Ctrl+Enter $ctrl_enter, keypad Enter $kp_enter," \
        "Ctrl+Backspace $ctrl_backspace"
    emu_stop
}

# The keys whose bytes a run could change (keypad mode, modifyOtherKeys, metaSendsEscape, the
# kitty flags), typed into a logger before and after it; ~ ends the log. Not F1: xfce4-terminal
# takes it for its help.
AFTER_KEYS="KP_Add KP_Enter ctrl+m ctrl+i ctrl+Return alt+a shift+a Up F5 KP_Begin ctrl+BackSpace"
log_keys() {
    emu_wait_file "$EMU_WORK/$1.ready"
    emu_key $AFTER_KEYS asciitilde
    emu_wait_file "$EMU_WORK/$1.done"
    [ -s "$EMU_WORK/$1" ] || emu_fail "no key reached the logger"
}

emu_setup
# kobcfg between two key loggers, each writing the bytes it reads in hex, one a line.
cat >"$EMU_TMP/around.sh" <<'AROUND'
log() {
    saved=$(stty -g)
    stty raw -echo
    : >"$1"
    echo ready >"$1.ready"
    while byte=$(dd bs=1 count=1 2>/dev/null | od -An -tx1 | tr -d ' '); [ "$byte" != 7e ]; do
        echo "$byte" >>"$1"
    done
    stty "$saved"
    echo done >"$1.done"
}
log keys_before
"$1"
echo $? >kobcfg_status
log keys_after
AROUND
ran=""
for name in $(emu_names); do
    run_in "$name"
    ran="$ran $name"
done
[ -n "$ran" ] || { echo "SKIP: no emulator installed"; exit 77; }
