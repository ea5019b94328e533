# The cursor in the colour of the text under it (OSC 12) while a field is edited, and the
# terminal's own cursor colour given back (OSC 112) on every way out: the end of the run, a stop,
# a termination and a crash. Read from the bytes the pane receives. The same for the mouse
# reports that keep the wheel from sending arrow keys (tmux's answer asks for them): on for the
# run, off again on every way out, as tmux's own mode flags of the pane show.
source "$(dirname "$0")/tmux_lib.sh"

OSC12_BLACK=$'\e]12;rgb:00/00/00\e\\'
OSC112=$'\e]112\e\\'

# The bytes recorded so far, with ESC kept.
output() { cat "$WORK/out"; }
colour_set() { [[ "$(output)" == *"$OSC12_BLACK"* ]]; }
reset_after_set() {
    local bytes
    bytes=$(output)
    [[ "$bytes" == *"$OSC12_BLACK"* && "${bytes##*"$OSC12_BLACK"}" == *"$OSC112"* ]]
}
# The OSC 12 comes before the last OSC 112. The bytes reach the file after the screen, so the
# reset is waited for; a run that never sends it fails once the wait gives up.
last_set_before_reset() {
    colour_set || fail "$1: no cursor colour while editing"
    wait_until "$1: the cursor colour not given back" reset_after_set
}

# Mouse reports, and in their SGR form: "11" on, "00" off.
mouse_reports() { t display -p -t main '#{mouse_any_flag}#{mouse_sgr_flag}'; }
mouse_reports_are() { [ "$(mouse_reports)" = "$1" ]; }
reports_off() { wait_until "$1: mouse reports left on ($(mouse_reports))" mouse_reports_are 00; }

# A run with the column field open: the cursor shows, in the menu's black on light grey.
to_field() {
    start_pane 80 25 "sh wrap.sh"
    record_output
    wait_for_file "$WORK/pid"
    past_error_screen
    wait_for "  9: Word wrap at column: 75"
    t send-keys -t main 9
    wait_until "no cursor colour while the field is edited" colour_set
    mouse_reports_are 11 || fail "mouse reports not on for the run: $(mouse_reports)"
}

# The end of the run.
to_field
t send-keys -t main Enter
wait_for "  e: Set colors"
answer_save n
wait_for "status=0"
last_set_before_reset "end of the run"
reports_off "end of the run"
end_run

# A stop gives it back; the continued run sets it again. kobcfg runs as a shell with job control
# runs it, so that the stop is not dropped.
touch "$WORK/own_group"
to_field
rm "$WORK/own_group"
pid=$(cat "$WORK/pid")
kill -TSTP "$pid"
last_set_before_reset "SIGTSTP"
reports_off "SIGTSTP"
: >"$WORK/out"
kill -CONT "$pid"
wait_until "cursor colour not set again after SIGCONT" colour_set
wait_until "mouse reports not on again after SIGCONT" mouse_reports_are 11
kill -TERM "$pid"
wait_for "status=143"
last_set_before_reset "SIGTERM"
reports_off "SIGTERM"
end_run

# A crash.
to_field
kill -SEGV "$(cat "$WORK/pid")"
wait_for "status=139"
last_set_before_reset "SIGSEGV"
reports_off "SIGSEGV"
echo ok
