# kobcfg inside GNU screen inside a tmux pane: Esc arrives alone, as screen passes a lone ESC on
# only while no mouse reports are asked for. Esc leaves the colour dialog, and Esc, n ends the
# run without a save.
source "$(dirname "$0")/tmux_lib.sh"
type -P screen >/dev/null || { # the program, not the capture function of that name
    echo "SKIP: no GNU screen"
    exit 77
}

mkdir -m 700 "$WORK/screens"
# No splash; and no detaching when tmux goes at the end, so that screen and its window end too.
printf 'startup_message off\nautodetach off\n' > "$WORK/screenrc"
start_pane 80 25 "env SCREENDIR='$WORK/screens' screen -c '$WORK/screenrc' sh wrap.sh"
past_error_screen
wait_for "  Press any key to re-map it"

dialog_gone() { ! on_screen "1: Normal text color"; }
t send-keys -t main e
wait_for "1: Normal text color"
t send-keys -t main Escape # and nothing after it
wait_until "Esc did not leave the colour dialog" dialog_gone
answer_save n
wait_for "status=0"
[ ! -e "$WORK/KOB.CFG" ] || fail "saved after n"
[ "$(cat "$WORK/before")" = "$(cat "$WORK/after")" ] || fail "terminal modes not given back"
echo ok
