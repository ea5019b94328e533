# Caps Lock in kitty, where the keyboard protocol reports every key as an escape code and the lock
# only as a modifier bit: letters typed into a list and keys bound in the dialog, with the lock on
# and off, get the words the PC gives (letters only, Shift inverts the lock, Ctrl and Alt words
# stay). The same in xterm (modifyOtherKeys) and urxvt (legacy bytes), where the terminal applies
# the lock itself.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/keys_lib.sh"

emu_setup
ran=""
for name in kitty xterm urxvt; do
    keys_wanted "$name" || continue
    keys_start "$name"
    emu_key 5 # the binary mode files, EXE,COM
    emu_key Caps_Lock comma a b shift+c Caps_Lock comma d shift+e Return
    emu_key Caps_Lock
    keys_bind z 11
    keys_bind shift+x 12
    keys_bind ctrl+y 13
    keys_bind alt+t 14
    keys_bind minus 15 # no letter: the lock changes nothing
    emu_key Caps_Lock
    keys_bind q 16
    keys_bind shift+w 17
    keys_save
    grep -qE '^binary_exts = "EXE,COM,ABc,dE("|\\x00)' <<<"$KEYS_TEXT" ||
        emu_fail "list typed with Caps Lock: $(grep binary_exts <<<"$KEYS_TEXT")"
    keys_expect "z shift 0x2C5A 11" "x none 0x2D78 12" "y ctrl 0x1519 13" "t alt 0x1400 14" \
        "minus none 0x0C2D 15" "q none 0x1071 16" "w shift 0x1157 17"
    echo "ok $name"
    ran="$ran $name"
    emu_stop
    rm -f "$EMU_WORK/KOB.CFG"
done
[ -n "$ran" ] || { echo "SKIP: no kitty, xterm or urxvt"; exit 77; }
