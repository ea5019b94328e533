# A yes over a file that did not load, in a real terminal: once the terminal is given back,
# standard error says where the old bytes are. Where the backup's name takes none (a folder, a
# read-only file) the save fails on the error screen rather than lose them; a file that loaded
# gets no such line. A file that another run saved over after this one's load is not backed up:
# its backup holds the damaged bytes, and keeps them.
source "$(dirname "$0")/tmux_lib.sh"

HERE=$(realpath "$WORK")/here
mkdir -p "$HERE" "$WORK/empty"

# One run from $HERE up to the save question, answered yes; standard error into $WORK/err.
# Given between, a command run once the file is loaded, before the save.
save_over() {
    start_run "$HERE" "$WORK/empty" : '2> "$WORK/err"'
    [ "$1" = damaged ] && { wait_for "  Press a key"; t send-keys -t main Enter; }
    wait_for "  e: Set colors"
    [ -z "${2:-}" ] || eval "$2"
    answer_save y
}

# What stands at KOB.BAK, and the lines standard error must hold then.
for there in nothing folder read-only; do
    rm -rf "$HERE/KOB.BAK"
    printf 'not a configuration' > "$HERE/KOB.CFG"
    case $there in
    folder) mkdir "$HERE/KOB.BAK" ;;
    read-only) echo old > "$HERE/KOB.BAK" && chmod 444 "$HERE/KOB.BAK" ;;
    esac
    save_over damaged
    old="the old bytes of $HERE/KOB.CFG"
    if [ $there = nothing ]; then
        printf -v expected 'kobcfg: %s are kept in %s\nkobcfg: saved %s' "$old" \
            "$HERE/KOB.BAK" "$HERE/KOB.CFG"
        size=685
    else
        wait_for "  KOB.CFG not saved"
        wait_for "  Quit anyway [Y/N]?"
        t send-keys -t main y
        reason="Permission denied"
        [ $there = folder ] && reason="Is a directory"
        printf -v expected 'kobcfg: %s cannot be kept in %s\nkobcfg: %s not saved: %s' "$old" \
            "$HERE/KOB.BAK" "$HERE/KOB.CFG" "$reason"
        size=19
    fi
    wait_for "status=0"
    [ "$(cat "$WORK/err")" = "$expected" ] || fail "$there at KOB.BAK: err: $(cat "$WORK/err")"
    [ "$(stat -c %s "$HERE/KOB.CFG")" = $size ] || fail "$there at KOB.BAK: KOB.CFG changed so"
    case $there in
    nothing) [ "$(cat "$HERE/KOB.BAK")" = "not a configuration" ] || fail "no backup" ;;
    folder) [ -d "$HERE/KOB.BAK" ] || fail "the folder at KOB.BAK changed" ;;
    read-only) [ "$(cat "$HERE/KOB.BAK")" = old ] || fail "the read-only KOB.BAK changed" ;;
    esac
    end_run
done

# A file that loads: saved again, no word of a backup.
rm -rf "$HERE/KOB.BAK"
"$KOBCFG" --dump --defaults | "$KOBCFG" --restore --force "$HERE/KOB.CFG" 2> /dev/null
save_over loaded
wait_for "status=0"
[ "$(cat "$WORK/err")" = "kobcfg: saved $HERE/KOB.CFG" ] || fail "loaded file: err: $(cat "$WORK/err")"
end_run

# The race made certain: this run loads a damaged file, another saves over it (its backup takes
# the damaged bytes), then this run saves. The damaged bytes stay in KOB.BAK.
rm -rf "$HERE/KOB.BAK"
printf 'damaged' > "$HERE/KOB.CFG"
save_over damaged "(cd '$HERE' && echo 'tab_size = 5' | '$KOBCFG' --restore --force KOB.CFG 2> '$WORK/other')"
wait_for "status=0"
[ "$(cat "$HERE/KOB.BAK")" = damaged ] || fail "the damaged bytes are lost: $(cat "$HERE/KOB.BAK")"
printf -v expected 'kobcfg: warning: %s changed after it did not load; no backup taken, %s left as it was\nkobcfg: saved %s' \
    "$HERE/KOB.CFG" "$HERE/KOB.BAK" "$HERE/KOB.CFG"
[ "$(cat "$WORK/err")" = "$expected" ] || fail "saved over after the load: err: $(cat "$WORK/err")"
end_run
echo ok
