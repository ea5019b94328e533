# A whole run in a real terminal: the load error screen, the menu in colour on the alternate
# screen, the save question answered no; then the terminal as it was, the last picture left on
# the normal screen with the line on standard error and the shell below it, no KOB.CFG written;
# then a run in the terminal's own palette.
source "$(dirname "$0")/tmux_lib.sh"

start_pane 80 25 "sh wrap.sh"
record_output
wait_for "  Press a key"
wait_for "  No such file or directory"
[ "$(alternate_on)" = 1 ] || fail "not on the alternate screen"

t send-keys -t main Enter
wait_for "  KOB 1.0 - configuration utility"
wait_for "  e: Set colors"
# The PC's black on light grey as tmux's 256 colours have them (grey 168 for the VGA's 170):
# the title's text in both, whether the blanks before it were erased or written.
title=$(screen -e | grep -F "KOB 1.0")
[[ "$title" == *$'\e[38;5;16m'* && "$title" == *$'\e[48;5;248m'* ]] ||
    fail "menu not drawn black on light grey"

t send-keys -t main Escape
wait_for "  Save this configuration [Y/N]?"
send_refused z # the bell, and the question waits on
screen | grep -qF "Save this configuration [Y/N]? z" && fail "a refused key was echoed"
t send-keys -t main n
wait_for "status=0"

[ "$(alternate_on)" = 0 ] || fail "alternate screen left on"
cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes changed: $(cat "$WORK/before") / $(cat "$WORK/after")"
[ ! -e "$WORK/KOB.CFG" ] || fail "KOB.CFG written"
# The picture's rows up to its last text, then the line on standard error, then the shell's
# line right below.
screen | sed -n 2p | grep -qxF "  Save this configuration [Y/N]? n" || fail "last picture not kept"
screen | sed -n 3p | grep -qxF "kobcfg: nothing saved" || fail "no 'nothing saved' below the picture"
screen | sed -n 4p | grep -qxF "status=0" || fail "shell output not right below the picture"
end_run

# The terminal's own palette where the user asks for it: the menu in its black on light grey.
start_pane 80 25 "env KOBCFG_PALETTE=terminal sh wrap.sh"
past_error_screen
wait_for "  e: Set colors"
title=$(screen -e | grep -F "KOB 1.0")
[[ "$title" == *$'\e[30m'* && "$title" == *$'\e[47m'* ]] ||
    fail "KOBCFG_PALETTE=terminal: menu not in the palette"
screen -e | grep -q $'\e\\[38;5;' && fail "KOBCFG_PALETTE=terminal: 256-colour entries drawn"
answer_save n
wait_for "status=0"
echo ok
