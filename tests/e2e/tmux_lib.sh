# Shared by the end-to-end scripts: build/kobcfg in a detached tmux pane of fixed size, typed at
# with send-keys and read with capture-pane. Source it with the path of kobcfg as $1.
set -euo pipefail

command -v tmux >/dev/null 2>&1 || exit 77

KOBCFG=$(realpath "$1")
WORK=$(mktemp -d)
SOCKET="kobcfg-e2e-$$-$(basename "$0" .sh)"

t() { tmux -L "$SOCKET" "$@"; }

# The tmux server's pid while stop_terminal holds it, and the pane's terminal.
STOPPED_SERVER=""
STOPPED_TTY=""

# Stops the tmux server: nobody reads the pane's terminal until resume_terminal, and tmux answers
# nothing (fail and the clean-up resume it first).
stop_terminal() {
    STOPPED_TTY=$(t display -p -t main '#{pane_tty}')
    STOPPED_SERVER=$(t display -p '#{pid}')
    kill -STOP "$STOPPED_SERVER"
}

resume_terminal() {
    [ -z "$STOPPED_SERVER" ] || kill -CONT "$STOPPED_SERVER" 2>/dev/null || true
    STOPPED_SERVER=""
}

# Writes NUL bytes, which terminals ignore, to the stopped pane's terminal until it takes no more.
fill_terminal() {
    perl -MFcntl -e '
        sysopen(my $tty, $ARGV[0], O_WRONLY | O_NONBLOCK | O_NOCTTY) or die "$ARGV[0]: $!";
        for (my $n = 0; $n < 1 << 24; $n++) {
            my $written = syswrite($tty, "\0");
            exit 0 if !defined $written && $!{EAGAIN};
            die "$ARGV[0]: $!" if !defined $written;
        }
        die "$ARGV[0]: never full";' "$STOPPED_TTY" || fail "the terminal did not fill up"
}

cleanup() {
    resume_terminal
    t kill-server >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    resume_terminal
    echo "FAIL: $*" >&2
    t display -p -t main '--- title: #{pane_title}' >&2 2>/dev/null || true
    echo "--- screen:" >&2
    t capture-pane -p -t main >&2 2>/dev/null || true
    exit 1
}

# How long a wait for the program may take before it counts as a hang. Only a hang ever takes
# this long: a wait ends as soon as its condition holds, and a slow machine (a sanitizer build,
# every core busy) may take seconds where an idle one takes milliseconds.
WAIT_SECONDS=60

# Runs the command until it succeeds; fails with the message once WAIT_SECONDS have gone by.
wait_until() {
    local what=$1 deadline=$((SECONDS + WAIT_SECONDS))
    shift
    until "$@"; do
        ((SECONDS <= deadline)) || fail "$what"
        sleep 0.05
    done
}

# Starts a pane of the given size running a shell command in $WORK, with a UTF-8 locale and a
# terminal type tmux itself gives. No tmux configuration is read; Esc is passed on at once.
start_pane() {
    local columns=$1 rows=$2 command=$3
    # A server killed just before may still be on its way out: then the session is asked again.
    new_session() {
        t -f /dev/null new-session -d -s main -x "$columns" -y "$rows" -c "$WORK" \
            "env LANG=C.UTF-8 TERM=tmux-256color PATH=/usr/bin:/bin $command" 2>/dev/null
    }
    wait_until "tmux did not start" new_session
    t set -g escape-time 0
    t set -g remain-on-exit on
}

screen() { t capture-pane -p -t main "$@"; }

on_screen() { [[ "$(screen)" == *"$1"* ]]; }

# Waits for the screen to show the text.
wait_for() { wait_until "no '$1' on the screen" on_screen "$1"; }

# Waits for a file to appear with something in it.
wait_for_file() { wait_until "no file $1" test -s "$1"; }

# From now on, what the program writes to the pane, byte for byte, is appended to $WORK/out.
# tmux hands it over a pipe: the file may lag behind the screen, so read it with a wait.
record_output() {
    : > "$WORK/out"
    t pipe-pane -t main -o "cat >> '$WORK/out'"
}

bells_in_output() { tr -cd '\a' < "$WORK/out" | wc -c; }

more_bells_than() { (($(bells_in_output) > $1)); }

# Sends the keys and waits for the bell that refuses them: by then the program has dealt with
# them, and the screen shows all it drew before the bell.
send_refused() {
    local bells
    bells=$(bells_in_output)
    t send-keys -t main "$@"
    wait_until "no bell for the refused keys $*" more_bells_than "$bells"
}

# The line below the wrapper's status line is exactly the text.
below_status() { [ "$(screen | grep -A1 -F "status=" | tail -1)" = "$1" ]; }

alternate_on() { t display -p -t main '#{alternate_on}'; }

alternate_is() { [ "$(alternate_on)" = "$1" ]; }

# Past the load error screen of a run without a KOB.CFG, into the main menu.
past_error_screen() {
    wait_for "  Press a key"
    t send-keys -t main Enter
}

# Leaves the main menu with Esc and gives the answer to the save question.
answer_save() {
    t send-keys -t main Escape
    wait_for "  Save this configuration [Y/N]?"
    t send-keys -t main "$1"
}

# A fresh pane "main" that runs kobcfg once from the folder, with path_dir first on PATH: the
# shell's command before (shell text), the title set to "the shell", kobcfg with the arguments
# and the redirection (shell text), then "status=N" with its exit status, also in $WORK/status.
start_run() {
    local folder=$1 path_dir=$2 before=$3 redirect=$4
    shift 4
    t kill-session -t main >/dev/null 2>&1 || true
    rm -f "$WORK/status" "$WORK/err"
    {
        echo "cd '$folder'; export PATH='$path_dir':\$PATH WORK='$WORK'"
        echo "$before"
        printf '%s\n' "printf '\\033]2;the shell\\033\\\\'"
        echo "'$KOBCFG' $* $redirect; echo \$? > \"\$WORK/status\""
        echo 'echo "status=$(cat "$WORK/status")"; exec sleep 600'
    } > "$WORK/run.sh"
    start_pane 80 25 "sh '$WORK/run.sh'"
}

title() { t display -p -t main '#{pane_title}'; }

title_is() { [ "$(title)" = "$1" ]; }

wait_for_title() { wait_until "title not '$1'" title_is "$1"; }

# Ends the run's tmux server and forgets what wrap.sh wrote of it, for the next run.
end_run() {
    t kill-server
    rm -f "$WORK"/pid "$WORK"/status
}

# Runs a command as a shell with job control runs a job: in a process group of its own that holds
# the terminal, so that a stop from outside stops it (the system drops one sent to the group of
# the pane's shell, which it takes for orphaned). Writes the pid to the file pid.
cat > "$WORK/own_group.pl" <<'PERL'
use POSIX;
setpgid(0, 0) or die "setpgid: $!";
$SIG{TTOU} = 'IGNORE'; # taking the terminal from outside the foreground group is no error
tcsetpgrp(0, getpgrp()) or die "tcsetpgrp: $!";
$SIG{TTOU} = 'DEFAULT';
open(my $pid, '>', 'pid') or die "pid: $!";
print $pid "$$\n";
close $pid;
exec @ARGV or die "$ARGV[0]: $!";
PERL

# The wrapper to run in a pane: the terminal modes before and after, kobcfg's pid and its exit
# status, then a prompt-like line; the pane stays open, reading keys when keys_after exists.
# kobcfg runs in a foreground group of its own when own_group exists.
cat > "$WORK/wrap.sh" <<WRAP
stty -g > before
if [ -e own_group ]; then
    perl own_group.pl "$KOBCFG"
else
    sh -c 'echo \$\$ > pid; exec "\$0"' "$KOBCFG"
fi
echo \$? > status
stty -g > after
echo "status=\$(cat status)"
if [ -e keys_after ]; then # what keys give to the next program in this terminal
    stty raw -echo
    exec cat -v
fi
exec sleep 600
WRAP
