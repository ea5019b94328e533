# The harness itself, in every emulator it can start here: keys typed reach the program as the
# terminal sends them, a cell drawn in reverse video is read back at its row and column.
source "$(dirname "$0")/lib.sh"

reversed() {
    local here there
    here=$(emu_background "$1" 2 4)
    there=$(emu_background "$1" 2 6)
    [ "$here" != "$there" ] && [ "$(emu_background "$1" 2 5)" = "$here" ] &&
        [ "$(emu_background "$1" 2 3)" = "$there" ]
}

emu_setup
ran=""
for name in $(emu_names); do
    emu_start "$name" "printf '\033[?25l\033[3;5H\033[7m  \033[m'; stty raw -echo; dd bs=1 count=3 of=keys 2>/dev/null"
    [ "$(cat "$EMU_WORK/size")" = "25 80" ] || emu_fail "stty size $(cat "$EMU_WORK/size")"
    emu_key x y Return
    emu_wait_file "$EMU_WORK/status"
    [ "$(od -An -c "$EMU_WORK/keys" | tr -d ' ')" = 'xy\r' ] ||
        emu_fail "keys: $(od -An -c "$EMU_WORK/keys")"
    emu_wait_for reversed || emu_fail "no reverse-video cells at row 2, columns 4 and 5"
    echo "ok $name (cells at $EMU_GRID)"
    ran="$ran $name"
    emu_stop
done
[ -n "$ran" ] || { echo "SKIP: no emulator installed"; exit 77; }
