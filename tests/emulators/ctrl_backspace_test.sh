# Ctrl+Backspace in xterm under modifyOtherKeys mode 2: xterm sends it as a lone ^H while Ctrl+H
# comes as a sequence, and it answers the start-up query that says so; the key map gets the PC's
# Ctrl+Backspace, Ctrl+H and Backspace.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/keys_lib.sh"
keys_wanted xterm || { echo "SKIP: no xterm"; exit 77; }

emu_setup
keys_start xterm
keys_bind ctrl+BackSpace 21
keys_bind ctrl+h 22
keys_bind BackSpace 23
keys_save
keys_expect "backspace ctrl 0x0E7F 21" "h ctrl 0x2308 22" "backspace none 0x0E08 23"
echo "ok xterm"
