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

for name in USR1 USR2 PIPE ALRM XCPU XFSZ VTALRM PROF PWR TRAP STKFLT SYS IO RTMIN RTMAX \
    HUP INT QUIT TERM ABRT SEGV BUS FPE ILL; do
    number=$(kill -l "$name")
    rm -f "$WORK"/go "$WORK"/pid "$WORK"/status "$WORK"/before "$WORK"/after
    start_pane 80 25 "sh signal_wrap.sh"
    wait_for_file "$WORK/before"
    before=$(modes)
    touch "$WORK/go"
    past_error_screen
    wait_for "  e: Set colors"
    [ "$(modes)" != "$before" ] || fail "SIG$name: the program set no modes"
    kill -s "$name" "$(cat "$WORK/pid")"
    wait_for "status=$((128 + number))"
    [ "$(modes)" = "$before" ] || fail "SIG$name: modes $(modes), before $before"
    cmp -s "$WORK/before" "$WORK/after" || fail "SIG$name: tty settings changed"
    # tmux sends Ctrl+Enter only while the program's extended keys (modifyOtherKeys) are on;
    # the tty echoes whatever comes.
    t send-keys -t main C-Enter x
    wait_until "SIG$name: extended keys left on" below_status x
    t kill-server
done
echo ok
