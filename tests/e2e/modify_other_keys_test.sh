# modifyOtherKeys goes back to the mode the terminal answered, not to what CSI > 4 m resets it to.
# tmux answers no query of it, so the answer is typed ahead while the shell waits: kobcfg reads
# it as the terminal's reply to its start-up query.
source "$(dirname "$0")/tmux_lib.sh"

cat > "$WORK/late.sh" <<LATE
while [ ! -e go ]; do sleep 0.05; done
exec sh wrap.sh
LATE
start_pane 80 25 "sh late.sh"
record_output
t send-keys -t main -H 1b 5b 3e 34 3b 31 6d # ESC [ > 4 ; 1 m
: > "$WORK/go"
past_error_screen
wait_for "  Press any key to re-map it"
answer_save n
wait_for "status=0"
undo_of_mode_2() { grep -q $'\e\\[>4;2m' "$WORK/out" && grep -q $'\e\\[>4;1m' "$WORK/out"; }
wait_until "modifyOtherKeys not given back as 1: $(grep -ao $'\e\\[>4[;0-9]*m' "$WORK/out" | cat -v)" \
    undo_of_mode_2
grep -q $'\e\\[>4m' "$WORK/out" && fail "modifyOtherKeys reset instead"
echo ok
