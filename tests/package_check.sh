#!/usr/bin/env bash
# The Debian package as `make deb` builds it, into a folder of its own: the .deb of the version
# in project() and its -dbgsym, lintian without an error or a warning on the .changes and each
# .deb, the program hardened, linked dynamically and stripped, and the package's contents,
# unpacked into a temporary root, working from there. The checkout is left as it was.
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in dpkg-buildpackage dh lintian hardening-check; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (make test-setup)"
done

checkout_state() { git status --porcelain --ignored=no 2>/dev/null || true; }
before=$(checkout_state)
make --no-print-directory deb DEB_DIR="$out" > "$out/build.log" 2>&1 ||
    { tail -n 40 "$out/build.log"; fail "make deb"; }
[ "$(checkout_state)" = "$before" ] || fail "make deb changed the checkout: $(checkout_state)"
! grep -E '(^|: )warning:' "$out/build.log" || fail "make deb: warnings"

version=$(sed -n 's/^project(kobcfg VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb="$out/kobcfg_${version}_$arch.deb"
changes="$out/kobcfg_${version}_$arch.changes"
for file in "$deb" "$out/kobcfg-dbgsym_${version}_$arch.deb" "$changes"; do
    [ -s "$file" ] || fail "no $(basename "$file"): $(cd "$out" && ls)"
done

# Every tag shown, informational ones too; only errors and warnings fail.
for file in "$changes" "$deb"; do
    echo "== lintian $(basename "$file")"
    lintian --info --display-info --fail-on error,warning "$file" 2>&1 |
        grep -v '^running with root privileges' || true
    lintian --fail-on error,warning "$file" > /dev/null 2>&1 || fail "lintian $(basename "$file")"
done

root="$out/root"
dpkg -x "$deb" "$root"
program="$root/usr/bin/kobcfg"
echo "== hardening-check"
hardening-check --nocfprotection "$program" || fail "hardening-check"
readelf -dW "$program" | grep -q 'NEEDED.*libstdc++' || fail "not linked dynamically"
[ -z "$(readelf -SW "$program" | grep -E ' \.(symtab|debug_info) ')" ] || fail "not stripped"
dpkg-deb -f "$deb" Depends | grep -q 'libstdc++6' || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
for file in usr/share/man/man1/kobcfg.1.gz usr/share/doc/kobcfg/copyright \
    usr/share/bash-completion/completions/kobcfg usr/share/zsh/vendor-completions/_kobcfg; do
    [ -s "$root/$file" ] || fail "the package has no /$file"
done
head -n 1 "$root/usr/share/doc/kobcfg/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"

[ "$("$program" --version | head -n 1)" = "kobcfg $version" ] || fail "kobcfg --version: $("$program" --version)"
MANWIDTH=80 man -l "$root/usr/share/man/man1/kobcfg.1.gz" 2>&1 | grep -q "kobcfg \\\\- change the settings\|kobcfg - change the settings" ||
    fail "man -l does not render the page"
echo ok
