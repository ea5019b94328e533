# Keys typed in a real terminal reach the program as BIOS key words: the remapping dialog shows
# each key's number. tmux speaks modifyOtherKeys' extended keys once the program asks, so
# Ctrl+Enter is told from Enter; afterwards the pane's extended keys are off again.
source "$(dirname "$0")/tmux_lib.sh"

touch "$WORK/keys_after"
start_pane 80 25 "sh wrap.sh"
past_error_screen
wait_for "  Press any key to re-map it"

# A key, and the number the dialog shows for it.
expect_key() {
    local number=$1
    shift
    t send-keys -t main "$@"
    wait_for "Key $number (ascii"
    t send-keys -t main Escape
    wait_for "  Press any key to re-map it"
}

expect_key 9226 C-j           # 0x240A
expect_key 7178 C-Enter       # 0x1C0A, an extended key
expect_key 11779 C-c          # 0x2E03: a key, not SIGINT
expect_key 11290 C-z          # 0x2C1A: a key, not a stop
expect_key 11036 'C-\'        # 0x2B1C: a key, not SIGQUIT
expect_key 7955 C-s           # 0x1F13: a key, not flow control
expect_key 4113 C-q           # 0x1011
expect_key 12054 C-v          # 0x2F16
expect_key 3849 Tab           # 0x0F09
expect_key 3840 BTab          # 0x0F00
expect_key 3592 BSpace        # 0x0E08
expect_key 8968 C-h           # 0x2308: tmux does not confirm modifyOtherKeys, ^H stays Ctrl+H
expect_key 17152 F9           # 0x4300
expect_key 29440 C-Left       # 0x7300
expect_key 18176 Home         # 0x4700
expect_key -31744 C-PPage     # 0x8400, shown as a signed KeyCode
expect_key 7680 M-a           # 0x1E00
expect_key 20011 KP+          # 0x4E2B: application keypad
expect_key 130 -l 'é'         # code page 437 0x82, scan code 0

# Keys the classic keyboard service drops give nothing: the first key the remapping dialog shows
# after them is the one typed next.
t send-keys -t main F11 C-Up F9
wait_for "Key "
on_screen "Key 17152 (ascii" || fail "a dropped key reached the program"
t send-keys -t main Escape
wait_for "  Press any key to re-map it"

# qtermwidget's keypad 5 with NumLock off, CSI O E, gives nothing either: not the letter E (the
# colour dialog).
t send-keys -t main -H 1b 5b 4f 45
t send-keys -t main F9
wait_for "Key "
on_screen "Key 17152 (ascii" || fail "CSI O E reached the program as a key"
t send-keys -t main Escape
wait_for "  Press any key to re-map it"

answer_save n
wait_for "status=0"

# Back in the shell's world: tmux sends nothing for Ctrl+Enter unless extended keys are asked for.
t send-keys -t main C-Enter x
wait_until "extended keys left on" below_status x
echo ok
