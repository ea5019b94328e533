# The closing line of `make test` (tests/run_checks.sh) over steps of a small tree of its own: a
# real ctest run with a passing, a failing and a skipped test, checks that pass and fail, and a
# set-up that fails.
set -euo pipefail
# Run from within `make test`, none of its make's settings reach the run under test.
unset CTEST_FLAGS MAKEFLAGS MFLAGS MAKELEVEL
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir "$WORK/tests" "$WORK/tree"
cp "$(dirname "$0")/run_checks.sh" "$WORK/tests/"
cat > "$WORK/tree/CMakeLists.txt" << 'EOF'
cmake_minimum_required(VERSION 3.20)
project(suite NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME fails COMMAND false)
add_test(NAME skips COMMAND sh -c "echo 'SKIP: needs root: mounts <a> & \"b\"'; exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
EOF
cmake -S "$WORK/tree" -B "$WORK/tree/build" > /dev/null
printf '%s\n' 'suite:' '	cd tree/build && ctest $(CTEST_FLAGS)' 'good:' '	true' 'bad:' '	false' \
    > "$WORK/Makefile"

# The closing line, the status, and whatever else the run printed of its own.
run() {
    status=0
    (cd "$WORK" && bash tests/run_checks.sh make "$@" > out 2>&1) || status=$?
    closing=$(tail -n 1 "$WORK/out")
}

echo 'echo set up' > "$WORK/tests/need.sh"
run suite good bad
[ "$closing" = "make test: 2 passed, 2 failed, 1 skipped" ] || fail "mixed: $closing"
[ "$status" = 1 ] || fail "mixed: status $status"
grep -qxF 'make test: failed: suite bad' "$WORK/out" || fail "mixed: no list of failed steps"
grep -qxF '  skips: needs root: mounts <a> & "b"' "$WORK/out" || fail "mixed: no skip reason"

run good good
[ "$closing" = "make test: 2 passed, 0 failed, 0 skipped" ] || fail "good: $closing"
[ "$status" = 0 ] || fail "good: status $status"
! grep -q 'failed:' "$WORK/out" || fail "good: $(cat "$WORK/out")"

# A step that does not exist is a failure, not a pass.
run nowhere
[ "$closing" = "make test: 0 passed, 1 failed, 0 skipped" ] || fail "no such step: $closing"

# Options given for ctest reach it beside the report it is asked for; a run that fails without
# a failing test (none found) is a failure of its own.
with_ctest_flags() {
    (cd "$WORK" && CTEST_FLAGS=$1 bash tests/run_checks.sh make suite > out 2>&1) || true
    [ "$(tail -n 1 "$WORK/out")" = "make test: $2" ] || fail "CTEST_FLAGS=$1: $(tail -n 1 "$WORK/out")"
}
with_ctest_flags "-R 'pass|skip'" "1 passed, 0 failed, 1 skipped"
with_ctest_flags "-R none --no-tests=error" "0 passed, 1 failed, 0 skipped"

# Without its set-up nothing runs, and the line still closes the run.
echo 'exit 1' > "$WORK/tests/need.sh"
rm -rf "$WORK/tree/build/Testing"
run suite good
[ "$closing" = "make test: 0 passed, 1 failed, 0 skipped" ] || fail "no set-up: $closing"
[ "$status" = 1 ] || fail "no set-up: status $status"
[ ! -e "$WORK/tree/build/Testing" ] || fail "no set-up: the suite ran"
echo ok
