# Signals during start-up, before the first frame: see start_signals.py.
HERE=$(dirname "$(realpath "$0")")
source "$HERE/plain_lib.sh"
PYTHON=${KOBCFG_PYTHON:-/usr/bin/python3}
[ -x "$PYTHON" ] || { echo "SKIP: needs $PYTHON"; exit 77; }
printf 'not a configuration' > "$WORK/KOB.CFG"
"$PYTHON" "$HERE/start_signals.py" "$KOBCFG" "$WORK" || fail "signals during start-up"
echo ok
