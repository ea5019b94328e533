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
stopped() { grep -q '^State:.T' "/proc/$1/status"; }

# SIGTERM: the terminal comes back as found, and the signal ends the process.
to_save_question
send_refused C-z # a key, not a stop
kill -TERM "$(cat "$WORK/pid")"
wait_for "status=143"
[ "$(alternate_on)" = 0 ] || fail "alternate screen left on after SIGTERM"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes changed by SIGTERM"
cmp -s "$WORK/KOB.CFG" "$WORK/KOB.CFG.orig" || fail "KOB.CFG touched after SIGTERM"
end_run

# A stop from outside, where kobcfg runs as a shell with job control runs it (a foreground group
# of its own): the terminal is given back and the process stops; SIGCONT takes the terminal
# again and repaints. The same where the terminal takes no bytes: what it has not read is dropped
# to make room, and the stop comes all the same.
if command -v perl >/dev/null 2>&1; then
    for full in no yes; do
        touch "$WORK/own_group"
        to_save_question
        pid=$(cat "$WORK/pid")
        tty=$(t display -p -t main '#{pane_tty}')
        if [ "$full" = yes ]; then
            stop_terminal
            fill_terminal
        fi
        kill -TSTP "$pid"
        wait_until "full terminal $full: kobcfg did not stop" stopped "$pid"
        resume_terminal
        wait_until "full terminal $full: not given back on SIGTSTP" alternate_is 0
        [ "$(stty -g < "$tty")" = "$(cat "$WORK/before")" ] ||
            fail "full terminal $full: tty settings not given back on SIGTSTP"
        kill -CONT "$pid"
        wait_until "full terminal $full: not taken again on SIGCONT" alternate_is 1
        wait_for "  Save this configuration [Y/N]?"
        t send-keys -t main n
        wait_for "status=0"
        cmp -s "$WORK/before" "$WORK/after" || fail "full terminal $full: modes changed by a stop"
        end_run
        rm "$WORK/own_group"
    done
fi

# Where the system drops the stop (a group it takes for orphaned, as where kobcfg is the pane's
# or an ssh session's own command), kobcfg takes the terminal again at once and goes on.
to_save_question
kill -TSTP "$(cat "$WORK/pid")"
t send-keys -t main n
wait_until "the terminal not taken again after a dropped stop" on_screen "status=0"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes changed by a dropped stop"
end_run

# A killed pane: the terminal is gone; the run ends at once and saves nothing.
to_save_question
pid=$(cat "$WORK/pid")
t kill-pane -t main
wait_until "kobcfg still running after its terminal went away" gone "$pid"
cmp -s "$WORK/KOB.CFG" "$WORK/KOB.CFG.orig" || fail "KOB.CFG touched after the pane was killed"
echo ok
