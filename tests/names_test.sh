# Every test of the given GoogleTest programs has a name that says what it is: parameterised
# cases are named after their case, not numbered, so that names stay the same from build to build.
set -euo pipefail
status=0
for program in "$@"; do
    # Suites end in '.', tests are indented; "  Name  # GetParam() = ..." keeps only the name.
    numbered=$("$program" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' |
        grep -E '(^|/)[0-9]+(\.|$)' || true)
    if [ -n "$numbered" ]; then
        echo "numbered tests in $(basename "$program"):"
        echo "$numbered"
        status=1
    fi
done
exit $status
