# Terminal replies, mouse reports and strings typed into the menu between two toggles are no keys:
# the screen after each shows only the toggle, and the saved file only the toggles. Each is fed
# whole and cut in two writes; C1 controls come as UTF-8, and as single bytes in a locale that is
# not UTF-8.
source "$(dirname "$0")/tmux_lib.sh"

hex_of() { printf '%s' "$1" | od -An -tx1 -v; }

# Feeds the bytes whole, or cut after that many bytes into two writes to the pane, back to back:
# how the reads fall is tmux's business (the decoder's own tests cut at every byte and time), and
# no pause lets a cut ESC settle as the Esc key on a busy machine.
feed() {
    local -a hex
    read -r -a hex <<< "$(hex_of "$1" | tr '\n' ' ')"
    local cut=${2:-0}
    if ((cut > 0 && cut < ${#hex[@]})); then
        t send-keys -t main -H "${hex[@]:0:cut}" \; send-keys -t main -H "${hex[@]:cut}"
    else
        t send-keys -t main -H "${hex[@]}"
    fi
}

state() { screen -e; t display -p -t main '#{cursor_x},#{cursor_y}'; }

changed() {
    diff <(echo "$1") <(state) >&2 || true
    fail "$(printf %q "$2") cut after $3 bytes changed the menu"
}

# A run to the menu in that locale, with "c" toggled.
menu_with_c_toggled() {
    start_pane 80 25 "env LANG=$1 sh wrap.sh"
    past_error_screen
    wait_for "  c: Strip spaces on save? Yes"
    t send-keys -t main c
    wait_for "  c: Strip spaces on save? No"
}

# Toggles "a" and waits for it to show the n-th toggle.
toggle_a() {
    t send-keys -t main a
    if (($1 % 2)); then
        wait_for "  a: Case sensitive searches? Yes"
    else
        wait_for "  a: Case sensitive searches? No"
    fi
}

# "d" toggled, the file saved, the run ended.
save_with_d_toggled() {
    t send-keys -t main d Escape
    wait_for "  Save this configuration [Y/N]?"
    t send-keys -t main y
    wait_for "status=0"
    t kill-server
}

# The menu with "c" toggled; the reports, each followed by a toggle of "a"; "d" toggled and the
# file saved. Prints how many times a was toggled.
run_menu() {
    menu_with_c_toggled "$1"
    shift
    local off on a=0 report cut
    toggle_a 1
    on=$(state)
    toggle_a 2
    off=$(state)
    for report in "$@"; do
        for cut in 0 1 3 $((${#report} / 2)) $((${#report} - 1)); do
            feed "$report" "$cut"
            a=$((a + 1))
            toggle_a "$a"
            if ((a % 2)); then
                [ "$(state)" = "$on" ] || changed "$on" "$report" "$cut"
            else
                [ "$(state)" = "$off" ] || changed "$off" "$report" "$cut"
            fi
        done
    done
    save_with_d_toggled
    echo "$a"
}

# The same toggles typed alone: the file the runs above must save.
expected_file() {
    menu_with_c_toggled C.UTF-8
    if (($1 % 2)); then
        toggle_a 1
    fi
    save_with_d_toggled
    mv "$WORK/KOB.CFG" "$WORK/expected.cfg"
    rm -f "$WORK"/pid "$WORK"/status
}

check_saved() {
    mv "$WORK/KOB.CFG" "$WORK/saved.cfg"
    rm -f "$WORK"/pid "$WORK"/status
    expected_file "$1"
    cmp "$WORK/saved.cfg" "$WORK/expected.cfg" || fail "the saved file holds more than the toggles"
    rm -f "$WORK/saved.cfg" "$WORK/expected.cfg"
}

LONG=$(printf 'Q%.0s' {1..300})
toggles=$(run_menu C.UTF-8 \
    $'\e]11;rgb:0000/0000/0000\a' \
    $'\e]11;rgb:ffff/ffff/ffff\e\\' \
    $'\e]52;c;'"$LONG"$'\a' \
    $'\eP>|XTerm(379)\e\\' \
    $'\eP1$r0;1m\e\\' \
    $'\e_Gi=31;OK\e\\' \
    $'\e^privacy\e\\' \
    $'\eXstart of string\a' \
    $'\e[M !!' \
    $'\e[Mcb5' \
    $'\e[<0;10;5M' \
    $'\e[<35;60;20m' \
    $'\e[32;10;5M' \
    $'\e[?2026;2$y' \
    $'\e[4;1$y' \
    $'\e[>4;2m' \
    $'\e[12;40R' \
    $'\xc2\x9d11;rgb:0/0/0\xc2\x9c' \
    $'\xc2\x90>|kitty(0.26.5)\xc2\x9c' \
    $'\xc2\x9b<0;1;1M' \
    $'\xc2\x9b?1049;1$y')
check_saved "$toggles"

toggles=$(run_menu C \
    $'\x9d11;rgb:0/0/0\x9c' \
    $'\x90>|XTerm(379)\x9c' \
    $'\x9f'"apc"$'\a' \
    $'\x9bM !!' \
    $'\x9b<0;1;1M' \
    $'\x9b?2026;2$y' \
    $'\xc2\x9d11;rgb:0/0/0\xc2\x9c')
check_saved "$toggles"

# In an open field, strings ended by BEL (Ctrl+G, which leaves a field) neither end it nor type.
start_pane 80 25 "sh wrap.sh"
past_error_screen
wait_for "  5: Binary mode files: EXE,COM"
t send-keys -t main 5
wait_for "  Binary mode files: EXE,COM"
typed=""
for report in $'\e]11;rgb:0000/0000/0000\a' $'\eXsos\a' $'\xc2\x9fapc\a' $'\e]2;\a'; do
    for cut in 0 2; do
        feed "$report" "$cut"
        typed="${typed}x"
        t send-keys -t main x
        wait_for "  Binary mode files: EXE,COM$typed"
    done
done
t send-keys -t main Enter
wait_for "  5: Binary mode files: EXE,COM$typed"
screen | grep -qx "  5: Binary mode files: EXE,COM$typed *" || fail "more than the x's typed"
answer_save n
wait_for "status=0"
echo ok
