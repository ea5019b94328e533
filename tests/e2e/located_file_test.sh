# kobcfg without a file name in a real terminal: the file it locates (in the current folder or
# along PATH, whatever its case, through linked folders) is named by the host's own name in the
# title while it runs and in the line on standard error; a new one in the current folder is
# named as such.
source "$(dirname "$0")/tmux_lib.sh"

HERE=$(realpath "$WORK")/here
REAL=$(realpath "$WORK")/real
mkdir -p "$HERE" "$REAL/deep"
ln -s "$REAL/deep" "$WORK/linked"
"$KOBCFG" --restore "$WORK/defaults.cfg" < "$(dirname "$0")/../data/default_config.txt" 2>/dev/null ||
    fail "no defaults file"

t -f /dev/null new-session -d -s keeper "sleep 600"

# One run of kobcfg with no argument from $HERE, PATH first holding the given folder, standard
# error into $WORK/err.
run_pane() { start_run "$HERE" "$1" : '2> "$WORK/err"'; }

# Toggles "a", saves, and checks the line and the title put back.
toggle_and_save() {
    wait_for "  a: Case sensitive searches? No"
    t send-keys -t main a
    wait_for "  a: Case sensitive searches? Yes"
    answer_save y
    wait_for "status=0"
    wait_for_title "the shell"
    [ "$(cat "$WORK/err")" = "kobcfg: saved $1" ] || fail "err: $(cat "$WORK/err")"
    [ "$(cmp -l "$WORK/defaults.cfg" "$1" | awk '{print $1}' | tr '\n' ' ')" = "329 330 " ] ||
        fail "$1: not exactly the toggled word changed"
}

# Along PATH, through a linked folder and in lower case: named as the host names it.
cp "$WORK/defaults.cfg" "$REAL/deep/kob.cfg"
run_pane "$WORK/linked"
wait_for_title "kobcfg: $REAL/deep/kob.cfg"
toggle_and_save "$REAL/deep/kob.cfg"
[ "$(ls -A "$HERE")" = "" ] || fail "made in the current folder: $(ls -A "$HERE")"
[ "$(ls -A "$REAL/deep")" = "kob.cfg" ] || fail "beside the file: $(ls -A "$REAL/deep")"

# In the current folder, mixed case: found before the one along PATH.
cp "$WORK/defaults.cfg" "$HERE/Kob.Cfg"
run_pane "$WORK/linked"
wait_for_title "kobcfg: $HERE/Kob.Cfg"
toggle_and_save "$HERE/Kob.Cfg"
[ "$(ls -A "$HERE")" = "Kob.Cfg" ] || fail "left in the current folder: $(ls -A "$HERE")"

# None anywhere: a new KOB.CFG in the current folder, named as new until it is saved.
rm "$HERE/Kob.Cfg" "$REAL/deep/kob.cfg"
run_pane "$WORK/linked"
wait_for "  No such file or directory"
wait_for_title "kobcfg: $HERE/KOB.CFG (new)"
t send-keys -t main Enter
toggle_and_save "$HERE/KOB.CFG"
[ "$(ls -A "$REAL/deep")" = "" ] || fail "made along PATH: $(ls -A "$REAL/deep")"
echo ok
