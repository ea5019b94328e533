# Shared by the key tests in real emulators: kobcfg on a KOB.CFG whose key map holds F10 alone,
# keys bound through the remapping dialog, and the saved file read back as text. Source it with
# the path of kobcfg as $1, after lib.sh.
KOBCFG=$(realpath "$1")
# The kobcfg whose --restore and --dump make and read the files (another build may be tested).
KEYS_TEXT_TOOL=${KEYS_TEXT_TOOL:-$KOBCFG}
# The keyboard reference's words the saved words are checked against.
BIOS_KEYS_TSV=${BIOS_KEYS_TSV:-$(dirname "$0")/../data/bios_keys.tsv}

# Whether the emulator is installed and among those asked for ($EMU_ONLY, else all).
keys_wanted() {
    emu_names 2>/dev/null | grep -qxF "$1"
}

# Starts kobcfg in the emulator on a key map of F10 alone and waits for the menu.
keys_start() {
    printf 'keys = none\nkey F10 = 1\n' | "$KEYS_TEXT_TOOL" --restore "$EMU_WORK/KOB.CFG" >/dev/null 2>&1 ||
        emu_fail "no KOB.CFG to start from"
    emu_start "$1" "'$KOBCFG'"
    sleep 1.5 # the keyboard probe and the first frame
}

# Binds the key (xdotool keysyms, pressed together) to a command number through the dialog.
keys_bind() {
    local command=$2
    emu_key "$1"
    emu_key $(echo "$command" | sed 's/./& /g') Return
}

# Ends the run with a save and reads the saved file as text into KEYS_TEXT.
keys_save() {
    emu_key Escape y
    emu_wait_file "$EMU_WORK/status"
    KEYS_TEXT=$("$KEYS_TEXT_TOOL" --dump "$EMU_WORK/KOB.CFG") || emu_fail "the saved file does not load"
}

# Each argument a row "key modifier word" of the reference table and the command the test bound
# that key to: the saved key map must hold that word with that command.
keys_expect() {
    local row key modifier word command
    for row in "$@"; do
        read -r key modifier word command <<<"$row"
        grep -qP "^$key\t$modifier\t$word(\t|\$)" "$BIOS_KEYS_TSV" ||
            emu_fail "$key $modifier $word is not in $BIOS_KEYS_TSV"
        grep -qE "^key .*\($word\) *= $command( |\$)" <<<"$KEYS_TEXT" ||
            emu_fail "no $word ($key $modifier) bound to $command in: $(grep '^key' <<<"$KEYS_TEXT" | tr '\n' ';')"
    done
}
