# The keypad with NumLock off (as Xvfb starts) in rxvt-unicode and mlterm, which send SS3 p to
# SS3 y for it in application keypad mode: the PC's keypad keys, keypad 5 nothing, and the keypad's
# + - as before. What keypad 5 gave would open the menu's item 5 and take the next keys.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/keys_lib.sh"

emu_setup
ran=""
for name in urxvt mlterm; do
    keys_wanted "$name" || continue
    keys_start "$name"
    keys_bind KP_End 31
    keys_bind KP_Down 32
    keys_bind KP_Insert 33
    keys_bind KP_Delete 34
    keys_bind KP_Prior 35
    emu_key KP_Begin
    keys_bind z 36
    keys_bind KP_Add 37
    keys_bind KP_Subtract 38
    keys_save
    grep -qE '^binary_exts = "EXE,COM("|\\x00)' <<<"$KEYS_TEXT" ||
        emu_fail "keypad 5 gave a key: $(grep binary_exts <<<"$KEYS_TEXT")"
    keys_expect "kp_end_numlock_off none 0x4F00 31" "kp_down_numlock_off none 0x5000 32" \
        "kp_ins_numlock_off none 0x5200 33" "kp_del_numlock_off none 0x5300 34" \
        "kp_pgup_numlock_off none 0x4900 35" "z none 0x2C7A 36" "kp_plus none 0x4E2B 37" \
        "kp_minus none 0x4A2D 38"
    echo "ok $name"
    ran="$ran $name"
    emu_stop
    rm -f "$EMU_WORK/KOB.CFG"
done
[ -n "$ran" ] || { echo "SKIP: neither urxvt nor mlterm"; exit 77; }
