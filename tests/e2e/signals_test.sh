# The terminal given back on every way out: SIGTERM and a killed pane end the run without a
# save (KOB.CFG untouched, terminal modes as before); a stop from outside gives the terminal back
# and SIGCONT repaints.
source "$(dirname "$0")/tmux_lib.sh"

# A run with a changed setting, stopped at the save question.
to_save_question() {
    printf 'not a configuration' > "$WORK/KOB.CFG"
    cp "$WORK/KOB.CFG" "$WORK/KOB.CFG.orig"
    start_pane 80 25 "sh wrap.sh"
    wait_for "  Press a key"
    wait_for_file "$WORK/pid"
    t send-keys -t main Enter
    wait_for "  a: Case sensitive searches? No"
    t send-keys -t main a
    wait_for "  a: Case sensitive searches? Yes"
    t send-keys -t main Escape
    wait_for "  Save this configuration [Y/N]?"
}

gone() { ! kill -0 "$1" 2>/dev/null; }

# SIGTERM: the terminal comes back as found, and the signal ends the process.
to_save_question
t send-keys -t main C-z # a key, not a stop: refused with the bell
sleep 0.2
kill -TERM "$(cat "$WORK/pid")"
wait_for "status=143"
[ "$(alternate_on)" = 0 ] || fail "alternate screen left on after SIGTERM"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes changed by SIGTERM"
cmp -s "$WORK/KOB.CFG" "$WORK/KOB.CFG.orig" || fail "KOB.CFG touched after SIGTERM"
t kill-server
rm -f "$WORK"/pid "$WORK"/status

# A stop from outside gives the terminal back; SIGCONT takes it again and repaints.
to_save_question
pid=$(cat "$WORK/pid")
kill -TSTP "$pid"
for ((i = 0; i < 200; i++)); do [ "$(alternate_on)" = 0 ] && break; sleep 0.05; done
[ "$(alternate_on)" = 0 ] || fail "terminal not given back on SIGTSTP"
kill -CONT "$pid"
for ((i = 0; i < 200; i++)); do [ "$(alternate_on)" = 1 ] && break; sleep 0.05; done
wait_for "  Save this configuration [Y/N]?"
t send-keys -t main n
wait_for "status=0"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes changed by a stop"
t kill-server
rm -f "$WORK"/pid "$WORK"/status

# A killed pane: the terminal is gone; the run ends at once and saves nothing.
to_save_question
pid=$(cat "$WORK/pid")
t kill-pane -t main
for ((i = 0; i < 200; i++)); do gone "$pid" && break; sleep 0.05; done
gone "$pid" || fail "kobcfg still running after its terminal went away"
cmp -s "$WORK/KOB.CFG" "$WORK/KOB.CFG.orig" || fail "KOB.CFG touched after the pane was killed"
echo ok
