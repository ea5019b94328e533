# A terminal smaller than the mode shows the part that fits; a resize repaints at the new size.
source "$(dirname "$0")/tmux_lib.sh"

start_pane 80 25 "sh wrap.sh"
wait_for "  Press a key"
t send-keys -t main Enter
wait_for "  (there are 56 keymaps)"

t resize-window -t main -x 30 -y 8
wait_for "  KOB 1.0 - configuration util"
screen | grep -qF "configuration utility" && fail "text drawn past the right edge"
screen | grep -qF "6: Auto fold" && fail "rows drawn past the bottom"
screen | grep -qF "  5: Binary mode files: EXE,CO" || fail "the rows that fit are missing"

t resize-window -t main -x 100 -y 30
wait_for "  (there are 56 keymaps)"
wait_for "  KOB 1.0 - configuration utility"
[ "$(screen | sed -n 26,30p | tr -d ' \n')" = "" ] || fail "rows below the mode not blank"

t send-keys -t main Escape
wait_for "  Save this configuration [Y/N]?"
t send-keys -t main n
wait_for "status=0"
echo ok
