# A yes over a file that did not load, in a real terminal: once the terminal is given back,
# standard error says where the old bytes are, or warns where the backup's name takes none (the
# save goes on without it); a file that loaded gets no such line.
source "$(dirname "$0")/tmux_lib.sh"

HERE=$(realpath "$WORK")/here
mkdir -p "$HERE" "$WORK/empty"

# One run from $HERE up to the save question, answered yes; standard error into $WORK/err.
save_over() {
    start_run "$HERE" "$WORK/empty" : '2> "$WORK/err"'
    [ "$1" = damaged ] && { wait_for "  Press a key"; t send-keys -t main Enter; }
    wait_for "  e: Set colors"
    answer_save y
    wait_for "status=0"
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
    expected="kobcfg: the old bytes of $HERE/KOB.CFG are kept in $HERE/KOB.BAK"
    [ $there = nothing ] ||
        expected="kobcfg: warning: the old bytes of $HERE/KOB.CFG are not kept in $HERE/KOB.BAK"
    printf -v expected '%s\nkobcfg: saved %s' "$expected" "$HERE/KOB.CFG"
    [ "$(cat "$WORK/err")" = "$expected" ] || fail "$there at KOB.BAK: err: $(cat "$WORK/err")"
    [ "$(stat -c %s "$HERE/KOB.CFG")" = 685 ] || fail "$there at KOB.BAK: KOB.CFG not the defaults"
    case $there in
    nothing) [ "$(cat "$HERE/KOB.BAK")" = "not a configuration" ] || fail "no backup" ;;
    folder) [ -d "$HERE/KOB.BAK" ] || fail "the folder at KOB.BAK changed" ;;
    read-only) [ "$(cat "$HERE/KOB.BAK")" = old ] || fail "the read-only KOB.BAK changed" ;;
    esac
    end_run
done

# The file now loads: saved again, no word of a backup.
save_over loaded
[ "$(cat "$WORK/err")" = "kobcfg: saved $HERE/KOB.CFG" ] || fail "loaded file: err: $(cat "$WORK/err")"
echo ok
