# The set-up step of `make test` as a user who is not root, on a machine that lacks most of what
# the tests need (a PATH holding only what the script itself runs): one line that says so, one
# command that installs it all, a failure, and nothing tried.
set -euo pipefail
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
chmod 755 "$WORK"
cp "$(dirname "$0")/need.sh" "$WORK/need.sh" # readable wherever the checkout is

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir "$WORK/bin"
for tool in bash locale grep uname id; do
    ln -s "$(command -v "$tool")" "$WORK/bin/$tool"
done

# Root runs it as a user no account has; anyone else as themselves.
as_user=()
if [ "$(id -u)" = 0 ]; then
    uid=54321
    while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do uid=$((uid + 1)); done
    as_user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups --)
fi

status=0
(cd "$WORK" && "${as_user[@]}" env -i PATH="$WORK/bin" bash need.sh > out 2> err) || status=$?
[ "$status" = 1 ] || fail "exit status $status"
[ ! -s "$WORK/out" ] || fail "standard output: $(cat "$WORK/out")"
[ "$(wc -l < "$WORK/err")" = 2 ] || fail "not two lines: $(cat "$WORK/err")"
[ "$(head -n 1 "$WORK/err")" = "make test needs packages that are not installed; as root, run:" ] ||
    fail "first line: $(head -n 1 "$WORK/err")"
line=$(tail -n 1 "$WORK/err")
prefix="  apt-get update && apt-get install -y --no-install-recommends "
[[ "$line" == "$prefix"* ]] || fail "not an apt-get line: $line"
# Every command the PATH lacks, once, by its package.
want="cmake make g++ clang tmux screen strace groff-base mandoc man-db procps acl git zsh dpkg-dev
    debhelper lintian devscripts build-essential"
packages=${line#"$prefix"}
for package in $want; do
    [ "$(tr ' ' '\n' <<< "$packages" | grep -cxF -- "$package")" = 1 ] || fail "$package: $line"
done

# With the machine's own PATH nothing is missing where the set-up has run: the same user is told
# so, and nothing fails or asks for more rights.
status=0
(cd "$WORK" && "${as_user[@]}" env -i PATH="$PATH" bash need.sh > out 2> err) || status=$?
if [ "$status" = 0 ]; then
    [ "$(cat "$WORK/out")" = "make test-setup: every package is present" ] ||
        fail "with every package: $(cat "$WORK/out")"
    [ ! -s "$WORK/err" ] || fail "with every package, standard error: $(cat "$WORK/err")"
else
    echo "every package present not tried: $(cat "$WORK/err")"
fi
echo ok
