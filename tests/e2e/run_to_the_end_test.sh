# A whole run in a real terminal: the load error screen, the menu in colour on the alternate
# screen, the save question answered no; then the terminal as it was, the last picture left on
# the normal screen with the shell below it, and no KOB.CFG written.
source "$(dirname "$0")/tmux_lib.sh"

start_pane 80 25 "sh wrap.sh"
wait_for "  Press a key"
wait_for "  No such file or directory"
[ "$(alternate_on)" = 1 ] || fail "not on the alternate screen"

t send-keys -t main Enter
wait_for "  KOB 1.0 - configuration utility"
wait_for "  e: Set colors"
screen -e | grep -q $'\e\\[30m\e\\[47m' || fail "menu not drawn black on light grey"

t send-keys -t main Escape
wait_for "  Save this configuration [Y/N]?"
t send-keys -t main z # refused: the bell, and the question waits on
sleep 0.2
screen | grep -qF "Save this configuration [Y/N]? z" && fail "a refused key was echoed"
t send-keys -t main n
wait_for "status=0"

[ "$(alternate_on)" = 0 ] || fail "alternate screen left on"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes changed: $(cat "$WORK/before") / $(cat "$WORK/after")"
[ ! -e "$WORK/KOB.CFG" ] || fail "KOB.CFG written"
# The picture's rows up to its last text, then the shell's line right below.
screen | sed -n 2p | grep -qxF "  Save this configuration [Y/N]? n" || fail "last picture not kept"
screen | sed -n 3p | grep -qxF "status=0" || fail "shell output not right below the picture"
echo ok
