# Without a terminal to drive: one line on standard error, exit status 1, nothing else done.
source "$(dirname "$0")/tmux_lib.sh"
cd "$WORK"

expect_refusal() {
    local what=$1 status=$2 err=$3 out=$4
    [ "$status" = 1 ] || fail "$what: exit status $status"
    [ "$(cat "$err")" = "kobcfg: needs a terminal" ] || fail "$what: stderr '$(cat "$err")'"
    [ ! -s "$out" ] || fail "$what: wrote to standard output"
}

status=0
"$KOBCFG" < /dev/null > out 2> err || status=$?
expect_refusal "input not a tty" "$status" err out

# Inside a real terminal: output to a file, TERM unset, TERM dumb.
cat > refuse.sh <<REFUSE
printf 'KOB' > KOB.CFG
"$KOBCFG" > out1 2> err1; echo \$? > status1
env -u TERM "$KOBCFG" > out2 2> err2; echo \$? > status2
TERM=dumb "$KOBCFG" > out3 2> err3; echo \$? > status3
stty -g > before
echo done
exec sleep 600
REFUSE
start_pane 80 25 "sh refuse.sh"
wait_for "done"
expect_refusal "output not a tty" "$(cat status1)" err1 out1
expect_refusal "TERM unset" "$(cat status2)" err2 out2
expect_refusal "TERM dumb" "$(cat status3)" err3 out3
[ "$(screen | tr -d ' \n')" = "done" ] || fail "something reached the terminal"

# Nothing read, not even KOB.CFG.
if command -v strace >/dev/null 2>&1; then
    strace -f -e trace=openat,read -o trace "$KOBCFG" < /dev/null > /dev/null 2>&1 || true
    grep -q 'KOB.CFG' trace && fail "KOB.CFG opened without a terminal"
    grep -q '^[0-9]* *read(0,' trace && fail "standard input read without a terminal"
fi
echo ok
