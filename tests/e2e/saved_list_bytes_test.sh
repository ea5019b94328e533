# Two identical sessions in fresh processes save identical files: an edited extension list holds
# zeros after its text, as the defaults do, and nothing of the process's memory.
source "$(dirname "$0")/tmux_lib.sh"

edit_and_save() {
    local folder=$1
    mkdir -p "$WORK/$folder"
    start_pane 80 25 "sh -c 'cd $folder && exec sh ../wrap.sh'"
    past_error_screen
    wait_for "  5: Binary mode files: EXE,COM"
    t send-keys -t main 5
    wait_for "  Binary mode files: EXE,COM"
    t send-keys -t main ,BIN Enter
    wait_for "  5: Binary mode files: EXE,COM,BIN"
    answer_save y
    wait_for "status=0"
    t kill-server
    [ -s "$WORK/$folder/KOB.CFG" ] || fail "$folder: KOB.CFG not written"
}

edit_and_save one
edit_and_save two
cmp "$WORK/one/KOB.CFG" "$WORK/two/KOB.CFG" || fail "two identical sessions saved different files"
# The four lists at offsets 6, 86, 166 and 246, 80 bytes each: a NUL, and after it only zeros.
for offset in 6 86 166 246; do
    dd if="$WORK/one/KOB.CFG" bs=1 skip=$offset count=80 2>/dev/null | od -An -v -tu1 |
        awk '{ for (i = 1; i <= NF; i++) { bad = bad || (nul && $i != 0); nul = nul || $i == 0 } }
             END { exit !(nul && !bad) }' || fail "list at offset $offset: not zeros after its text"
done
[ "$(dd if="$WORK/one/KOB.CFG" bs=1 skip=6 count=11 2>/dev/null)" = "EXE,COM,BIN" ] ||
    fail "binary_exts not saved"
echo ok
