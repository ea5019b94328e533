# The command line of the real executable: help, version, mistakes and "--", each with its output,
# standard error and exit status, all before any terminal is touched.
SOURCE=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/plain_lib.sh"

# Runs kobcfg with the arguments, standard input from /dev/null; sets status, out and err.
run() {
    status=0
    "$KOBCFG" "$@" < /dev/null > out 2> err || status=$?
}

expect() { # what, status wanted, then the exact standard error (an empty one: "")
    local what=$1 want=$2 err_wanted=$3
    [ "$status" = "$want" ] || fail "$what: exit status $status, not $want"
    [ "$(cat err)" = "$err_wanted" ] || fail "$what: standard error '$(cat err)'"
}

# Help, on standard output only, the same for both forms and when combined with other options.
run --help
expect "--help" 0 ""
head -n 1 out | grep -qxF "Usage: kobcfg [OPTION]... [FILE]" || fail "--help: $(head -n 1 out)"
for option in --help --dump --card --restore --check --which --defaults --force --version; do
    grep -q -- "^ .*$option" out || fail "--help does not list $option"
done
cp out help
# It fits a terminal of 80 columns without a wrapped line.
wide=$(awk 'length($0) > 79' help)
[ -z "$wide" ] || fail "--help lines wider than 79 columns: $wide"
for args in "-h" "-hV" "--he" "--help --frobnicate" "FILE --help"; do
    # shellcheck disable=SC2086
    run $args
    expect "$args" 0 ""
    cmp -s out help || fail "$args: not the help text"
done

# The version, which the build takes from the one place it is written.
version=$(sed -n 's/^project(kobcfg VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
# As GNU programs print it: the version, then who holds the copyright (as LICENSE says) and the
# licence.
holder=$(sed -n 's/^Copyright (c) \(.*\)/\1/p' "$SOURCE/LICENSE")
[ -n "$holder" ] || fail "no copyright line in LICENSE"
version_text="kobcfg $version
Copyright (C) $holder.
License MIT: <https://opensource.org/license/mit>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
for args in "-V" "--version" "--vers" "-Vh"; do
    # shellcheck disable=SC2086
    run $args
    expect "$args" 0 ""
    [ "$(cat out)" = "$version_text" ] || fail "$args: '$(cat out)'"
done

# Mistakes: one line naming it, then the hint; nothing on standard output, no file read.
try="Try 'kobcfg --help'."
while IFS='|' read -r args message; do
    # shellcheck disable=SC2086
    run $args
    expect "$args" 2 "kobcfg: $message"$'\n'"$try"
    [ ! -s out ] || fail "$args: wrote to standard output"
done <<'CASES'
--frobnicate|unrecognized option '--frobnicate'
--frobnicate=1|unrecognized option '--frobnicate=1'
-x|invalid option -- 'x'
-xh|invalid option -- 'x'
--help=yes|option '--help' doesn't allow an argument
--version=2|option '--version' doesn't allow an argument
one two|extra operand 'two'
--dump=one two|extra operand 'two'
--dump --restore|--dump and --restore cannot be used together
CASES
# Order decides: a mistake before --help is reported.
run -x --help
expect "-x --help" 2 "kobcfg: invalid option -- 'x'"$'\n'"$try"
# An empty name names no file.
run ""
expect "empty FILE" 2 "kobcfg: the file name is empty"$'\n'"$try"
# Bytes a terminal would obey are not passed on.
run $'--\e]2;owned\a'
expect "control bytes" 2 "kobcfg: unrecognized option '--?]2;owned?'"$'\n'"$try"

# "--" ends the options: -x is a file, and a file is edited only in a terminal.
refused="kobcfg: needs a terminal: standard input and output are not a terminal
Without one, --dump prints the configuration as text and --restore saves it from text."
run -- -x
expect "-- -x" 1 "$refused"
[ ! -e ./-x ] || fail "-- -x: the file was created without a terminal"
run -- --help
expect "-- --help" 1 "$refused"
run sub/dir/my.cfg
expect "FILE without a terminal" 1 "$refused"
[ -z "$(ls -A | grep -v -e '^out$' -e '^err$' -e '^help$')" ] || fail "files made: $(ls -A)"

# Standard output that cannot be written is a failure.
if [ -w /dev/full ]; then
    status=0
    "$KOBCFG" --help > /dev/full 2> err || status=$?
    [ "$status" = 1 ] || fail "--help into a full disk: exit status $status"
    grep -qxF "kobcfg: write error: No space left on device" err || fail "full disk: '$(cat err)'"
fi

# A pipe whose reader has gone. What goes to standard output is the product: as for any filter,
# SIGPIPE ends the program quietly, or, where SIGPIPE is ignored, the write fails and says so.
# The line that tells what became of a save is no product: its loss changes nothing.
open_gone_pipe
"$KOBCFG" --dump --defaults | "$KOBCFG" --restore gone.cfg 2> /dev/null || fail "no configuration to dump"
for args in --help --version "--dump gone.cfg"; do
    status=0
    # shellcheck disable=SC2086
    "$KOBCFG" $args >&5 2> err || status=$?
    [ "$status" = 141 ] && [ ! -s err ] || fail "$args into a gone pipe: $status '$(cat err)'"
    status=0
    # shellcheck disable=SC2086
    (trap '' PIPE && exec "$KOBCFG" $args >&5 2> err) || status=$?
    [ "$status" = 1 ] && [ "$(cat err)" = "kobcfg: write error: Broken pipe" ] ||
        fail "$args into a gone pipe, SIGPIPE ignored: $status '$(cat err)'"
done
status=0
echo 'tab_size = 3' | "$KOBCFG" --restore gone.cfg 2>&5 || status=$?
[ "$status" = 0 ] || fail "restore telling a gone pipe: exit status $status"
"$KOBCFG" --dump gone.cfg | grep -qx 'tab_size = 3' || fail "restore telling a gone pipe: not saved"
echo ok
