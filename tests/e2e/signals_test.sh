# The terminal given back on every way out: SIGTERM and a killed pane end the run without a
# save (KOB.CFG untouched, terminal modes as before); a stop from outside gives the terminal back
# and SIGCONT repaints.
source "$(dirname "$0")/tmux_lib.sh"

# A run with a changed setting, stopped at the save question.
to_save_question() {
    printf 'not a configuration' > "$WORK/KOB.CFG"
    cp "$WORK/KOB.CFG" "$WORK/KOB.CFG.orig"
    start_pane 80 25 "sh wrap.sh"
    record_output
    wait_for_file "$WORK/pid"
    past_error_screen
    wait_for "  a: Case sensitive searches? No"
    t send-keys -t main a
    wait_for "  a: Case sensitive searches? Yes"
    t send-keys -t main Escape
    wait_for "  Save this configuration [Y/N]?"
}

gone() { ! kill -0 "$1" 2>/dev/null; }

# SIGTERM: the terminal comes back as found, and the signal ends the process.
to_save_question
send_refused C-z # a key, not a stop
kill -TERM "$(cat "$WORK/pid")"
wait_for "status=143"
[ "$(alternate_on)" = 0 ] || fail "alternate screen left on after SIGTERM"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes changed by SIGTERM"
cmp -s "$WORK/KOB.CFG" "$WORK/KOB.CFG.orig" || fail "KOB.CFG touched after SIGTERM"
end_run

# A stop from outside gives the terminal back; SIGCONT takes it again and repaints.
to_save_question
pid=$(cat "$WORK/pid")
kill -TSTP "$pid"
wait_until "terminal not given back on SIGTSTP" alternate_is 0
kill -CONT "$pid"
wait_until "terminal not taken again on SIGCONT" alternate_is 1
wait_for "  Save this configuration [Y/N]?"
t send-keys -t main n
wait_for "status=0"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes changed by a stop"
end_run

# A killed pane: the terminal is gone; the run ends at once and saves nothing.
to_save_question
pid=$(cat "$WORK/pid")
t kill-pane -t main
wait_until "kobcfg still running after its terminal went away" gone "$pid"
cmp -s "$WORK/KOB.CFG" "$WORK/KOB.CFG.orig" || fail "KOB.CFG touched after the pane was killed"
echo ok
