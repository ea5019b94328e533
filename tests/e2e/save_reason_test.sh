# Saves that fail in a real terminal, in place on a full disk and under a file size limit: the
# dialogue as always (an error number without a text, "  KOB.CFG not saved"), the old file as it
# was, a damaged file's bytes kept as KOB.BAK, the program alive to the end, and once the terminal
# is given back the host's reason on standard error.
source "$(dirname "$0")/tmux_lib.sh"

[ "$(id -u)" = 0 ] || { echo "SKIP: needs root: mounts a tmpfs"; exit 77; }
DISK=$(realpath "$WORK")/disk
mkdir "$DISK"
mount -t tmpfs -o size=16k,mode=0755 kobcfg-e2e "$DISK" 2>/dev/null ||
    { echo "SKIP: no tmpfs mounts here"; exit 77; }
unmount() {
    t kill-server >/dev/null 2>&1 || true # the pane's shell stands in the disk
    local deadline=$((SECONDS + WAIT_SECONDS))
    until umount "$DISK" 2>/dev/null || ((SECONDS > deadline)); do sleep 0.05; done
    cleanup
}
trap unmount EXIT

: > "$DISK/KOB.CFG" # damaged (empty), and holding no page of the disk yet
ln "$DISK/KOB.CFG" "$DISK/OTHER.CFG" # two names: rewritten in place
head -c 1M /dev/zero > "$DISK/filler" 2>/dev/null || true
cat > "$WORK/run.sh" <<RUN
cd '$DISK'
'$KOBCFG' 2> '$WORK/err'
echo "status=\$?"
cd /
exec sleep 600
RUN
start_pane 80 25 "sh '$WORK/run.sh'"
wait_for "  Invalid function number"
t send-keys -t main Enter
wait_for "  e: Set colors"
answer_save y
wait_for "  KOB.CFG not saved"
[ "$(screen | sed -n 2p | sed 's/ *$//')" = "  Error:" ] || fail "error row: $(screen | sed -n 2p)"
t send-keys -t main y
wait_for "status=0"
[ "$(cat "$WORK/err")" = "kobcfg: $DISK/KOB.CFG not saved: No space left on device" ] ||
    fail "err: $(cat "$WORK/err")"
[ ! -s "$DISK/KOB.CFG" ] || fail "KOB.CFG changed"
[ -e "$DISK/KOB.BAK" ] && [ ! -s "$DISK/KOB.BAK" ] || fail "no empty KOB.BAK"
[ "$(ls "$DISK")" = "$(printf 'KOB.BAK\nKOB.CFG\nOTHER.CFG\nfiller')" ] || fail "left: $(ls "$DISK")"

# A file size limit below the new file's size: the write fails, SIGXFSZ does not end the program.
# A valid file of 512 bindings (3421 bytes): the defaults' fixed part and bindings, zero entries
# up to 512, the signature, and the count at offset 344.
t kill-server
LIMIT=$(realpath "$WORK")/limit
mkdir "$LIMIT"
"$KOBCFG" --restore "$WORK/defaults.cfg" < "$(dirname "$0")/../data/default_config.txt" 2>/dev/null ||
    fail "no defaults file"
{
    head -c 682 "$WORK/defaults.cfg"
    head -c $(((512 - 56) * 6)) /dev/zero
    printf KOB
} > "$WORK/big.cfg"
printf '\000\002' | dd of="$WORK/big.cfg" bs=1 seek=344 conv=notrunc 2>/dev/null
cp "$WORK/big.cfg" "$LIMIT/KOB.CFG"
cat > "$WORK/run.sh" <<RUN
cd '$LIMIT'
ulimit -f 2
'$KOBCFG' 2> '$WORK/err'
echo "limited=\$?"
cd /
exec sleep 600
RUN
start_pane 80 25 "sh '$WORK/run.sh'"
wait_for "  (there are 512 keymaps)"
answer_save y
wait_for "  KOB.CFG not saved"
t send-keys -t main y
wait_for "limited=0"
[ "$(cat "$WORK/err")" = "kobcfg: $LIMIT/KOB.CFG not saved: File too large" ] ||
    fail "err under a file size limit: $(cat "$WORK/err")"
cmp -s "$LIMIT/KOB.CFG" "$WORK/big.cfg" || fail "KOB.CFG changed under a file size limit"
[ "$(ls "$LIMIT")" = KOB.CFG ] || fail "left: $(ls "$LIMIT")"
echo ok
