# A terminal whose open file is non-blocking, left so by whatever ran before or set so from outside
# while kobcfg runs (by another process that shares the open file), fills up like any other: while
# nobody reads it, kobcfg waits for room instead of taking EAGAIN for a hang-up, and afterwards
# the run goes on, edits and saves.
source "$(dirname "$0")/tmux_lib.sh"
command -v perl >/dev/null 2>&1 || exit 77

# Sets O_NONBLOCK on the open file of its standard output: the pane's terminal.
cat > "$WORK/nonblock.pl" <<'PERL'
use Fcntl;
fcntl(STDOUT, F_SETFL, fcntl(STDOUT, F_GETFL, 0) | O_NONBLOCK) or die;
PERL

# Like wrap.sh; "before" makes the terminal non-blocking before kobcfg starts, "running" once the
# file go appears, from a process of its own.
cat > "$WORK/nonblocking_wrap.sh" <<WRAP
if [ "\$1" = before ]; then perl nonblock.pl; fi
(while [ ! -e go ]; do sleep 0.02; done; perl nonblock.pl) &
sh -c 'echo \$\$ > pid; exec "\$0"' "$KOBCFG"
echo \$? > status
echo "status=\$(cat status)"
exec sleep 600
WRAP

nonblocking() {
    local flags
    flags=$(awk '/^flags:/ { print $2 }' "/proc/$1/fdinfo/1")
    (((8#$flags & 8#4000) != 0))
}

for when in before running; do
    rm -f "$WORK"/pid "$WORK"/status "$WORK"/go "$WORK"/KOB.CFG
    start_pane 80 25 "sh nonblocking_wrap.sh $when"
    past_error_screen
    wait_for "  a: Case sensitive searches? No"
    pid=$(cat "$WORK/pid")
    if [ "$when" = running ]; then
        nonblocking "$pid" && fail "$when: the terminal is non-blocking too early"
        touch "$WORK/go"
    fi
    wait_until "$when: the terminal is not non-blocking" nonblocking "$pid"

    # Nobody reads the terminal while kobcfg repaints again and again, one resize signal at a time,
    # until its output fills the terminal's buffers.
    stop_terminal
    for ((i = 0; i < 400; i++)); do
        { kill -WINCH "$pid"; } 2>/dev/null || break
        sleep 0.002
    done
    sleep 0.2
    kill -0 "$pid" 2>/dev/null || fail "$when: kobcfg quit on a full terminal"
    resume_terminal

    t send-keys -t main a
    wait_for "  a: Case sensitive searches? Yes"
    answer_save y
    wait_for "status=0"
    [ -s "$WORK/KOB.CFG" ] || fail "$when: nothing saved"
    t kill-server
done
echo ok
