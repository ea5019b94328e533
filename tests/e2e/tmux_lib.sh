# Shared by the end-to-end scripts: build/kobcfg in a detached tmux pane of fixed size, typed at
# with send-keys and read with capture-pane. Source it with the path of kobcfg as $1.
set -euo pipefail

command -v tmux >/dev/null 2>&1 || exit 77

KOBCFG=$(realpath "$1")
WORK=$(mktemp -d)
SOCKET="kobcfg-e2e-$$-$(basename "$0" .sh)"

t() { tmux -L "$SOCKET" "$@"; }

cleanup() {
    t kill-server >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    t capture-pane -p -t main >&2 2>/dev/null || true
    exit 1
}

# Starts a pane of the given size running a shell command in $WORK, with a UTF-8 locale and a
# terminal type tmux itself gives. No tmux configuration is read; Esc is passed on at once.
start_pane() {
    local columns=$1 rows=$2 command=$3
    t -f /dev/null new-session -d -s main -x "$columns" -y "$rows" -c "$WORK" \
        "env LANG=C.UTF-8 TERM=tmux-256color PATH=/usr/bin:/bin $command"
    t set -g escape-time 0
    t set -g remain-on-exit on
}

screen() { t capture-pane -p -t main "$@"; }

# Waits up to 10 s for the screen to show the text.
wait_for() {
    local text=$1 i
    for ((i = 0; i < 200; i++)); do
        screen | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "no '$text' on the screen"
}

# Waits up to 10 s for a file to appear.
wait_for_file() {
    local file=$1 i
    for ((i = 0; i < 200; i++)); do
        [ -s "$file" ] && return 0
        sleep 0.05
    done
    fail "no file $file"
}

alternate_on() { t display -p -t main '#{alternate_on}'; }

# The wrapper to run in a pane: the terminal modes before and after, kobcfg's pid and its exit
# status, then a prompt-like line; the pane stays open, reading keys when keys_after exists.
cat > "$WORK/wrap.sh" <<WRAP
stty -g > before
sh -c 'echo \$\$ > pid; exec "\$0"' "$KOBCFG"
echo \$? > status
stty -g > after
echo "status=\$(cat status)"
if [ -e keys_after ]; then # what keys give to the next program in this terminal
    stty raw -echo
    exec cat -v
fi
exec sleep 600
WRAP
