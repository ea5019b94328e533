# kobcfg FILE in a real terminal: that file and no other is read and written, named exactly as
# given; the terminal's title names it while the program runs and comes back afterwards; one line
# on standard error says what became of it.
source "$(dirname "$0")/tmux_lib.sh"

HERE=$(realpath "$WORK")/here
mkdir -p "$HERE/sub/dir" "$WORK/on_path"
printf 'not a configuration' > "$HERE/KOB.CFG"
printf 'not a configuration' > "$WORK/on_path/KOB.CFG"
printf 'lower case' > "$HERE/sub/dir/new.cfg"

# One server for all the runs, so that no run races the end of the one before.
t -f /dev/null new-session -d -s keeper "sleep 600"

# One run in a fresh pane from $HERE, with PATH holding a KOB.CFG: kobcfg with the arguments,
# its standard error into err (where is "file"), onto the terminal ("terminal") or into a pipe
# whose reader has gone ("gone"), then the title and the status.
mkfifo "$WORK/gone"
run_pane() {
    local where=$1
    shift
    local redirect='2> "$WORK/err"' pipe=:
    [ "$where" = terminal ] && redirect=''
    # A reader opens the pipe first, so that the writer's open does not wait, and then leaves.
    [ "$where" = gone ] && redirect='2>&5' pipe='exec 4<> "$WORK/gone" 5> "$WORK/gone" 4<&-'
    start_run "$HERE" "$WORK/on_path" "$pipe" "$redirect" "$@"
}

# Every name under $HERE, files with size and change time, but the one file the run may change.
listing() {
    (cd "$HERE" && find . -path "./$1" -prune -o -type f -printf '%p %s %C@\n' -o -printf '%p\n' |
        sort)
}

save_and_quit() {
    wait_for "  e: Set colors"
    answer_save y
}

# A missing file: the load error screen, the defaults, and a yes creates it there.
before=$(listing sub/dir/my.cfg)
run_pane terminal sub/dir/my.cfg
wait_for "  Press a key"
wait_for "  No such file or directory"
wait_for_title "kobcfg: $HERE/sub/dir/my.cfg (new)"
t send-keys -t main Enter
save_and_quit
wait_for "status=0"
wait_for_title "the shell"
screen | grep -qxF "kobcfg: saved $HERE/sub/dir/my.cfg" || fail "no 'saved' line on the terminal"
[ "$(stat -c %s "$HERE/sub/dir/my.cfg")" = 685 ] || fail "my.cfg is not the defaults"
[ "$(listing sub/dir/my.cfg)" = "$before" ] || fail "other files changed or made"
cp "$HERE/sub/dir/my.cfg" "$WORK/defaults.cfg"

# The file now exists: loaded without the error screen, a toggle saved into it, nothing else.
run_pane file sub/dir/my.cfg
wait_for "  a: Case sensitive searches? No"
wait_for_title "kobcfg: $HERE/sub/dir/my.cfg"
screen | grep -qF "Error reading" && fail "error screen for a valid file"
t send-keys -t main a
wait_for "  a: Case sensitive searches? Yes"
save_and_quit
wait_for "status=0"
wait_for_title "the shell"
[ "$(cat "$WORK/err")" = "kobcfg: saved $HERE/sub/dir/my.cfg" ] || fail "err: $(cat "$WORK/err")"
# case_sensitive is the word at offset 328: it now holds -1.
[ "$(cmp -l "$WORK/defaults.cfg" "$HERE/sub/dir/my.cfg" | awk '{print $1}' | tr '\n' ' ')" = \
    "329 330 " ] || fail "not exactly the toggled word changed"
[ "$(listing sub/dir/my.cfg)" = "$before" ] || fail "other files changed or made"

# Named as given: no case-blind match for a missing name, no PATH search, no backslash mapping.
run_pane file sub/dir/NEW.cfg
wait_for "  No such file or directory"
t send-keys -t main Enter
save_and_quit
wait_for "status=0"
cmp -s "$HERE/sub/dir/NEW.cfg" "$WORK/defaults.cfg" || fail "NEW.cfg not created"
[ "$(cat "$HERE/sub/dir/new.cfg")" = "lower case" ] || fail "new.cfg touched"
run_pane file 'sub\\dir\\back.cfg'
wait_for "  No such file or directory"
t send-keys -t main Enter
save_and_quit
wait_for "status=0"
[ -e "$HERE/sub\\dir\\back.cfg" ] || fail "a backslash was taken as a folder separator"
[ "$(cat "$HERE/KOB.CFG")" = "not a configuration" ] || fail "./KOB.CFG touched"
[ "$(cat "$WORK/on_path/KOB.CFG")" = "not a configuration" ] || fail "KOB.CFG on PATH touched"

# A no: nothing written, and said so.
cp "$HERE/sub/dir/my.cfg" "$WORK/toggled.cfg"
run_pane file sub/dir/my.cfg
wait_for "  e: Set colors"
t send-keys -t main a
answer_save n
wait_for "status=0"
[ "$(cat "$WORK/err")" = "kobcfg: nothing saved" ] || fail "err after no: $(cat "$WORK/err")"
cmp -s "$HERE/sub/dir/my.cfg" "$WORK/toggled.cfg" || fail "written after a no"

# Standard error into a pipe that nobody reads any more: the line is lost, the status is not.
for case in y:defaults n:toggled; do
    answer=${case%:*}
    run_pane gone sub/dir/my.cfg
    wait_for "  a: Case sensitive searches? Yes"
    t send-keys -t main a
    wait_for "  a: Case sensitive searches? No"
    answer_save $answer
    wait_for "status=0"
    wait_for_title "the shell"
    cmp -s "$HERE/sub/dir/my.cfg" "$WORK/${case#*:}.cfg" || fail "gone pipe, $answer: wrong file"
    cp "$WORK/toggled.cfg" "$HERE/sub/dir/my.cfg"
done

# "--" before a file named -x: that file, in the current folder.
run_pane file -- -x
wait_for "  Press a key"
wait_for_title "kobcfg: $HERE/-x (new)"
t send-keys -t main Enter
save_and_quit
wait_for "status=0"
cmp -s "$HERE/-x" "$WORK/defaults.cfg" || fail "-x not created"

# A failed save: a folder that takes no new file, a folder or a pipe as FILE. The error screen
# gives the DOS text, the line after the run the host's reason (as --dump gives it); nothing
# changes.
mkdir "$HERE/locked" "$HERE/folder.cfg"
chmod a-w "$HERE/locked"
mkfifo "$HERE/pipe.cfg"
for case in "locked/my.cfg|Permission denied" "folder.cfg|Is a directory" \
    "pipe.cfg|not a regular file"; do
    name=${case%|*}
    run_pane file "$name"
    past_error_screen
    save_and_quit
    wait_for "  Error: Permission denied"
    wait_for "  Quit anyway [Y/N]?"
    t send-keys -t main y
    wait_for "status=0"
    [ "$(cat "$WORK/err")" = "kobcfg: $HERE/$name not saved: ${case#*|}" ] ||
        fail "err after a save to $name: $(cat "$WORK/err")"
done
[ -z "$(ls -A "$HERE/locked")" ] || fail "something was left in the locked folder"
[ -d "$HERE/folder.cfg" ] && [ -z "$(ls -A "$HERE/folder.cfg")" ] && [ -p "$HERE/pipe.cfg" ] ||
    fail "the folder or the pipe changed"

# A failed save whose error number has no text: the host's reason is told.
mkdir "$HERE/disk"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=16k kobcfg-e2e "$HERE/disk" 2>/dev/null; then
    trap 'umount "$HERE/disk" 2>/dev/null || true; cleanup' EXIT
    head -c 1M /dev/zero > "$HERE/disk/filler" 2>/dev/null || true
    run_pane file disk/my.cfg
    past_error_screen
    save_and_quit
    wait_for "  KOB.CFG not saved"
    t send-keys -t main y
    wait_for "status=0"
    [ "$(cat "$WORK/err")" = "kobcfg: $HERE/disk/my.cfg not saved: No space left on device" ] ||
        fail "err after a full disk: $(cat "$WORK/err")"
    umount "$HERE/disk"
else
    echo "full disk not tried: needs root and tmpfs"
fi

# A file name with bytes a terminal obeys: shown as '?' in the title and on standard error.
mkdir "$HERE/$(printf 'odd\033]2;owned\a')"
run_pane file "'$(printf 'odd\033]2;owned\a')/my.cfg'"
wait_for "  Press a key"
wait_for_title "kobcfg: $HERE/odd?]2;owned?/my.cfg (new)"
t send-keys -t main Enter
wait_for "  e: Set colors"
answer_save n
wait_for "status=0"
wait_for_title "the shell"

# A signal gives the title back with the rest of the terminal.
run_pane file sub/dir/my.cfg
wait_for "  e: Set colors"
wait_for_title "kobcfg: $HERE/sub/dir/my.cfg"
kill -TERM "$(pgrep -P "$(t display -p -t main '#{pane_pid}')")"
wait_for "status=143"
wait_for_title "the shell"
grep -q kobcfg "$WORK/err" && fail "a line on standard error after a signal: $(cat "$WORK/err")"
cmp -s "$HERE/sub/dir/my.cfg" "$WORK/toggled.cfg" || fail "written after a signal"
echo ok
