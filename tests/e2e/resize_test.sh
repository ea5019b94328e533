# A terminal smaller than the mode shows the part that fits; a resize repaints at the new size.
source "$(dirname "$0")/tmux_lib.sh"

start_pane 80 25 "sh wrap.sh"
past_error_screen
wait_for "  (there are 56 keymaps)"

# Too small: what fits, and on the last row the notice that the rest is cut off. tmux crops
# the old picture at once; the notice shows that the program has drawn the new one.
last_row_is() { [ "$(screen | sed -n 8p)" = "$1" ]; }
t resize-window -t main -x 30 -y 8
wait_until "no notice on the last row" last_row_is "30x8 < 80x25: enlarge it"
screen | grep -qF "  KOB 1.0 - configuration util" || fail "the title row is missing"
screen | grep -qF "configuration utility" && fail "text drawn past the right edge"
screen | grep -qF "5: Binary mode" && fail "rows drawn past the bottom"
screen | grep -qF "  4: Force screen height: Off" || fail "the rows that fit are missing"
t resize-window -t main -x 70 -y 20
wait_for "terminal 70x20 is smaller than the 80x25 screen: enlarge it"

t resize-window -t main -x 100 -y 30
wait_for "  (there are 56 keymaps)"
wait_for "  KOB 1.0 - configuration utility"
[ "$(screen | sed -n 26,30p | tr -d ' \n')" = "" ] || fail "rows below the mode not blank"
screen | grep -qF "enlarge" && fail "the notice stayed"
# 24 rows: only the blank last row of the menu is cut off, which needs no notice. The old
# picture fits as it is; once the new one has come, a toggle drawn after it shows that the
# screen holds all of it.
repainted() { grep -qF "ESC to quit" "$WORK/out"; }
record_output
t resize-window -t main -x 80 -y 24
wait_until "no picture for 80x24" repainted
t send-keys -t main a
wait_for "  a: Case sensitive searches? Yes"
screen | grep -qF "enlarge" && fail "a notice for a picture that fits"

answer_save n
wait_for "status=0"
echo ok
