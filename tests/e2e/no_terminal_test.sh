# Without a terminal to drive: one line on standard error, exit status 1, nothing else done.
source "$(dirname "$0")/tmux_lib.sh"
cd "$WORK"

# The cause, and what works without a terminal.
expect_refusal() {
    local what=$1 status=$2 err=$3 out=$4 why=$5
    [ "$status" = 1 ] || fail "$what: exit status $status"
    [ "$(cat "$err")" = "kobcfg: needs a terminal: $why
Without one, --dump prints the configuration as text and --restore saves it from text." ] ||
        fail "$what: stderr '$(cat "$err")'"
    [ ! -s "$out" ] || fail "$what: wrote to standard output"
}

status=0
"$KOBCFG" < /dev/null > out 2> err || status=$?
expect_refusal "neither a tty" "$status" err out "standard input and output are not a terminal"

# Inside a real terminal: output to a file, TERM unset, dumb or empty (standard output the
# terminal: nothing may reach it), input from elsewhere.
cat > refuse.sh <<REFUSE
printf 'KOB' > KOB.CFG
"$KOBCFG" > out1 2> err1; echo \$? > status1
env -u TERM "$KOBCFG" 2> err2; echo \$? > status2; : > out2
TERM=dumb "$KOBCFG" 2> err3; echo \$? > status3; : > out3
TERM= "$KOBCFG" 2> err4; echo \$? > status4; : > out4
"$KOBCFG" < /dev/null 2> err5; echo \$? > status5; : > out5
stty -g > before
echo done
exec sleep 600
REFUSE
start_pane 80 25 "sh refuse.sh"
wait_for "done"
expect_refusal "output not a tty" "$(cat status1)" err1 out1 "standard output is not a terminal"
expect_refusal "TERM unset" "$(cat status2)" err2 out2 \
    "TERM is not set, so the screen cannot be controlled"
expect_refusal "TERM dumb" "$(cat status3)" err3 out3 "TERM is dumb, a terminal without screen control"
expect_refusal "TERM empty" "$(cat status4)" err4 out4 \
    "TERM is not set, so the screen cannot be controlled"
expect_refusal "input not a tty" "$(cat status5)" err5 out5 "standard input is not a terminal"
[ "$(screen | tr -d ' \n')" = "done" ] || fail "something reached the terminal"

# Nothing read, not even KOB.CFG.
if command -v strace >/dev/null 2>&1; then
    strace -f -e trace=openat,read -o trace "$KOBCFG" < /dev/null > /dev/null 2>&1 || true
    grep -q 'KOB.CFG' trace && fail "KOB.CFG opened without a terminal"
    grep -q '^[0-9]* *read(0,' trace && fail "standard input read without a terminal"
fi
echo ok
