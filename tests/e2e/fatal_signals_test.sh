# Every signal whose default action ends the process gives the terminal back first (the modes
# tmux tracks for the pane, the key protocol and the tty settings as they were before the run)
# and then ends the process by that very signal; the crash signals too, sent from outside.
source "$(dirname "$0")/tmux_lib.sh"

# The pane's modes: alternate screen, cursor shown, keypad, cursor keys, insert, wrap, origin,
# mouse.
modes() {
    t display -p -t main \
        '#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag} #{insert_flag} #{wrap_flag} #{origin_flag} #{mouse_any_flag}'
}

# Like wrap.sh, but kobcfg starts only once the modes before it have been taken; no core files.
cat > "$WORK/signal_wrap.sh" <<WRAP
stty -g > before
while [ ! -e go ]; do sleep 0.02; done
ulimit -c 0
sh -c 'echo \$\$ > pid; exec "\$0"' "$KOBCFG"
echo \$? > status
stty -g > after
echo "status=\$(cat status)"
exec sleep 600
WRAP

# A run in the menu, with the modes before it in $before and its pid in $pid.
to_the_menu() {
    rm -f "$WORK"/go "$WORK"/pid "$WORK"/status "$WORK"/before "$WORK"/after
    start_pane 80 25 "sh signal_wrap.sh"
    wait_for_file "$WORK/before"
    before=$(modes)
    touch "$WORK/go"
    past_error_screen
    wait_for "  e: Set colors"
    pid=$(cat "$WORK/pid")
}

# The run ended by the signal, and the terminal is as it was before it.
given_back() {
    local what=$1 number
    number=$(kill -l "${what%% *}")
    wait_for "status=$((128 + number))"
    [ "$(modes)" = "$before" ] || fail "SIG$what: modes $(modes), before $before"
    cmp -s "$WORK/before" "$WORK/after" || fail "SIG$what: tty settings changed"
    # tmux sends Ctrl+Enter only while the program's extended keys (modifyOtherKeys) are on;
    # the tty echoes whatever comes.
    t send-keys -t main C-Enter x
    wait_until "SIG$what: extended keys left on" below_status x
    t kill-server
}

for name in USR1 USR2 PIPE ALRM XCPU XFSZ VTALRM PROF PWR TRAP STKFLT SYS IO RTMIN RTMAX \
    HUP INT QUIT TERM ABRT SEGV BUS FPE ILL; do
    to_the_menu
    [ "$(modes)" != "$before" ] || fail "SIG$name: the program set no modes"
    kill -s "$name" "$pid"
    given_back "$name"
done

# A terminal that takes no more bytes (its reader stopped, everything it can hold written to it)
# keeps no fatal signal from ending the process: the process ends while the terminal is still
# stopped, and once the terminal reads again it gets its modes back, for the bytes it had not read
# are dropped to make room.
command -v perl >/dev/null 2>&1 || exit 77
ended() { [ ! -e "/proc/$1" ] || grep -q '^State:.Z' "/proc/$1/status"; }
for name in TERM USR1; do
    to_the_menu
    stop_terminal
    fill_terminal
    kill -s "$name" "$pid"
    wait_until "SIG$name: the process did not end on a full terminal" ended "$pid"
    resume_terminal
    given_back "$name on a full terminal"
done
echo ok
