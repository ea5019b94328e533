# --dump and --restore in a real terminal: neither writes a control to it (no alternate screen,
# no title, no modes), the terminal's modes are as before, and a restore that reads the text from
# the terminal says how to end it.
source "$(dirname "$0")/tmux_lib.sh"

# The pane waits for "go", so that all it shows from then on is caught raw.
cat > "$WORK/run.sh" <<RUN
cd '$WORK'
while [ ! -e go ]; do sleep 0.05; done
stty -g > before
'$KOBCFG' --restore K.CFG
echo "restore=\$?"
'$KOBCFG' --dump K.CFG | grep '^tab_size'
'$KOBCFG' --dump K.CFG > /dev/null
echo "dump=\$?"
stty -g > after
echo finished
exec sleep 600
RUN
start_pane 100 30 "sh '$WORK/run.sh'"
title_before=$(t display -p -t main '#{pane_title}')
t pipe-pane -t main -o "cat > '$WORK/raw'"
touch "$WORK/go"

wait_for "end it with Ctrl+D"
t send-keys -t main 'tab_size = 8' Enter C-d
wait_for finished
screen | grep -qx 'restore=0' || fail "the restore failed"
screen | grep -qxF "kobcfg: saved $WORK/K.CFG" || fail "no saved line"
screen | grep -qx 'tab_size = 8' || fail "the text typed was not saved"
screen | grep -qx 'dump=0' || fail "the dump failed"

# The bytes reach the file after the screen: all of them, up to the last line, before the pipe
# is closed.
wait_until "the output did not reach the file" grep -q finished "$WORK/raw"
t pipe-pane -t main
grep -q $'\e' "$WORK/raw" && fail "a control reached the terminal: $(cat -v "$WORK/raw")"
[ "$(alternate_on)" = 0 ] || fail "the alternate screen is on"
[ "$(t display -p -t main '#{pane_title}')" = "$title_before" ] || fail "the title changed"
cmp -s "$WORK/before" "$WORK/after" || fail "the terminal's modes changed"
echo ok
