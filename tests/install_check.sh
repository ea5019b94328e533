#!/usr/bin/env bash
# `make install` and `make uninstall` with PREFIX and DESTDIR into a temporary folder: exactly the
# program and its man page, both working, and nothing left after the uninstall.
set -euo pipefail
cd "$(dirname "$0")/.."

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

make --no-print-directory install PREFIX=/usr DESTDIR="$stage" > "$stage.log" 2>&1 ||
    { cat "$stage.log"; rm -f "$stage.log"; fail "make install"; }
rm -f "$stage.log"
files=$(cd "$stage" && find . \( -type f -o -type l \) | sort)
echo "installed:" $files
[ "$files" = $'./usr/bin/kobcfg\n./usr/share/man/man1/kobcfg.1' ] || fail "installed: $files"
[ -x "$stage/usr/bin/kobcfg" ] || fail "kobcfg is not executable"
[ "$(stat -c %a "$stage/usr/share/man/man1/kobcfg.1")" = 644 ] || fail "man page mode"

version=$(sed -n 's/^project(kobcfg VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$("$stage/usr/bin/kobcfg" --version)" = "kobcfg $version" ] || fail "installed kobcfg --version"
# It reads and writes configurations: a text saved as a new file, and the file read back.
config=$(mktemp -d)
trap 'rm -rf "$stage" "$config"' EXIT
echo 'tab_size = 8' | "$stage/usr/bin/kobcfg" --restore "$config/KOB.CFG" 2> /dev/null ||
    fail "installed kobcfg --restore"
"$stage/usr/bin/kobcfg" --dump "$config/KOB.CFG" | grep -q '^tab_size = 8$' ||
    fail "installed kobcfg --dump"

# The page renders and neither formatter finds anything to say about it.
page="$stage/usr/share/man/man1/kobcfg.1"
warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
if command -v mandoc >/dev/null 2>&1; then
    warnings=$(mandoc -T lint -W warning "$page" 2>&1) || true
    [ -z "$warnings" ] || fail "mandoc: $warnings"
fi
text=$(groff -man -Tutf8 -P-cbou "$page" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" NOTES EXAMPLES; do
    grep -qx "$section" <<< "$text" || fail "man page has no $section"
done
# Every variable the program reads is in ENVIRONMENT.
environment=$(sed -n '/^ENVIRONMENT$/,/^[A-Z][A-Z ]*$/p' <<< "$text" | sed '1d;$d')
for name in $(grep -ohE '(std::|dos_)getenv\("[A-Z_]+"\)' program/*.cpp menus/*.cpp config_file/*.cpp \
    config_text/*.cpp console/*.cpp platform/*.cpp terminal/*.cpp | sed 's/.*("\(.*\)")/\1/' | sort -u); do
    grep -qw -- "$name" <<< "$environment" || fail "ENVIRONMENT does not name $name"
done
if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$page" 2>&1 | grep -q "kobcfg \\- change the settings\|kobcfg - change the settings" ||
        fail "man -l does not render the page"
fi

make --no-print-directory uninstall PREFIX=/usr DESTDIR="$stage" > /dev/null
left=$(cd "$stage" && find . \( -type f -o -type l \))
[ -z "$left" ] || fail "left after uninstall: $left"
echo ok
