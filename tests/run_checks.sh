#!/usr/bin/env bash
# `make test`: the set-up, then every step given, each whatever failed before it, and one closing
# line for the whole run: "make test: N passed, N failed, N skipped". A step that runs ctest
# counts its tests (read from the JUnit report it is asked to write); any other step is one check.
# Exits 1 when anything failed. Usage: run_checks.sh MAKE STEP...
set -uo pipefail
cd "$(dirname "$0")/.."
make=$1
shift
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT

passed=0 failed=0 skipped=0
failed_steps=()

finish() {
    ((${#failed_steps[@]} == 0)) || echo "make test: failed: ${failed_steps[*]}"
    echo "make test: $passed passed, $failed failed, $skipped skipped"
    ((failed == 0)) || exit 1
    exit 0
}

# The counts of a JUnit report of ctest: tests, failures, disabled and skipped.
report_counts() {
    local count='="\([0-9]*\)".*'
    sed -n '/<testsuite/,/>/p' "$1" | tr -s ' \t\n' ' ' |
        sed -n "s/.* tests$count failures$count disabled$count skipped$count/\\1 \\2 \\3 \\4/p"
}

# Each skipped test of a report with its reason: GoogleTest's message after "Skipped", or the
# line a script printed starting "SKIP:".
skip_reasons() {
    awk '
        /<testcase / { name = ""; reason = ""; after = 0 }
        /<testcase .*status="(notrun|disabled)"/ {
            match($0, /name="[^"]*"/)
            name = substr($0, RSTART + 6, RLENGTH - 7)
        }
        name == "" { next }
        { sub(/^[ \t]*<system-out>/, "") }
        after && reason == "" && NF { reason = $0 }
        /: Skipped$/ { after = 1 }
        /^SKIP: / && reason == "" { reason = substr($0, 7) }
        /<\/testcase>/ {
            gsub(/&lt;/, "<", reason); gsub(/&gt;/, ">", reason); gsub(/&quot;/, "\"", reason)
            gsub(/&apos;/, "'\''", reason); gsub(/&amp;/, "\\&", reason)
            print "  " name ": " (reason == "" ? "(no reason given)" : reason)
            name = ""
        }' "$1"
}

# Build folders left by a run as another user (root, say) fail every step that builds there.
for folder in build*/; do
    [ ! -d "$folder" ] || [ -w "$folder" ] ||
        echo "make test: ${folder%/} is not yours to write (a run as another user?): sudo make clean"
done

if ! bash tests/need.sh; then
    failed=1
    failed_steps=(the set-up, so nothing was tested)
    finish
fi
# A ctest that writes no JUnit report (before 3.21) leaves its runs counted as one check each.
junit=yes
grep -q -- --output-junit <<< "$(ctest --help 2> /dev/null)" || junit=no

for step; do
    report=$reports/$step.xml
    status=0
    flags=${CTEST_FLAGS:-}
    [ "$junit" = no ] || flags+="${flags:+ }--output-junit $report"
    "$make" --no-print-directory "$step" CTEST_FLAGS="$flags" || status=$?
    counts=$([ -s "$report" ] && report_counts "$report")
    if [ -n "$counts" ]; then
        read -r tests failures disabled skips <<< "$counts"
        passed=$((passed + tests - failures - disabled - skips))
        failed=$((failed + failures))
        skipped=$((skipped + disabled + skips))
        # A run that failed with no failing test (no tests found, say) is a failure of its own.
        ((status == 0 || failures > 0)) || failed=$((failed + 1))
        if ((disabled + skips)); then
            echo "== skipped in $step:"
            skip_reasons "$report"
        fi
    elif ((status == 0)); then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
    ((status == 0)) || failed_steps+=("$step")
done
finish
