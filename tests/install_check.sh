#!/usr/bin/env bash
# `make install` and `make uninstall` with PREFIX and DESTDIR into a temporary folder: exactly the
# program, its man page and the shell completions, working, and nothing left after the uninstall,
# which builds nothing. GNU's lower-case folder names and `make install-strip` as packagers use
# them, the same files as CMake's own install. The program is built as a user builds it, in a
# fresh build folder of its own: only the program, and a configure without GoogleTest works too.
# `make run` from that build starts it in the build's scratch folder, in a real terminal, and a
# save leaves nothing in the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE=$(pwd)

stage=$(mktemp -d)
build=$(mktemp -d)
bare=$(mktemp -d)
config=$(mktemp -d)
SOCKET="kobcfg-install-$$"
cleanup() {
    tmux -L "$SOCKET" kill-server >/dev/null 2>&1 || true
    rm -rf "$stage" "$build" "$bare" "$config" "$stage.log"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

make --no-print-directory install PREFIX=/usr DESTDIR="$stage" BUILD_DIR="$build" > "$stage.log" 2>&1 ||
    { cat "$stage.log"; fail "make install"; }
installed() { (cd "$1" && find . \( -type f -o -type l \) -printf '%p %m\n' | sort); }
files=$(installed "$stage")
echo "installed:" $files
[ "$files" = "./usr/bin/kobcfg 755
./usr/share/bash-completion/completions/kobcfg 644
./usr/share/man/man1/kobcfg.1 644
./usr/share/zsh/site-functions/_kobcfg 644" ] || fail "installed: $files"
# CMake's own install puts the same files in the same places.
cmake_stage=$(mktemp -d)
DESTDIR="$cmake_stage" cmake --install "$build" --prefix /usr > /dev/null
[ "$(installed "$cmake_stage")" = "$files" ] || fail "cmake --install: $(installed "$cmake_stage")"
rm -rf "$cmake_stage"
# The program as built keeps its symbols; install-strip and cmake --install --strip drop them.
symbols() { readelf -SW "$1" | grep -cE ' \.(symtab|debug_info) ' || true; }
[ "$(symbols "$stage/usr/bin/kobcfg")" = 2 ] || fail "make install: the program has no symbols"

# The lower-case names as GNU spells them (over PREFIX, the older spelling), the folders alone,
# and the strip: the same files, moved as the names say, and the uninstall with the same names
# removes each of them (folders stay) without building or configuring anything.
while IFS='|' read -r names moved; do
    strip_stage=$(mktemp -d)
    # shellcheck disable=SC2086
    make --no-print-directory install-strip $names DESTDIR="$strip_stage" BUILD_DIR="$build" \
        > "$stage.log" 2>&1 || { cat "$stage.log"; fail "make install-strip $names"; }
    got=$(installed "$strip_stage")
    [ "$got" = "$(sed "$moved" <<< "$files" | sort)" ] || fail "make install-strip $names: $got"
    program=$(sed -n 's/^\.\(.*kobcfg\) 755$/\1/p' <<< "$got")
    [ "$(symbols "$strip_stage$program")" = 0 ] || fail "make install-strip $names: not stripped"
    "$strip_stage$program" --version > /dev/null || fail "make install-strip $names: does not run"
    # shellcheck disable=SC2086
    make --no-print-directory uninstall $names DESTDIR="$strip_stage" BUILD_DIR="$bare/none" > /dev/null
    [ -z "$(installed "$strip_stage")" ] || fail "left after uninstall $names: $(installed "$strip_stage")"
    [ ! -e "$bare/none" ] || fail "make uninstall $names made a build folder"
    rm -rf "$strip_stage"
done <<'NAMES'
prefix=/opt/kob|s|^\./usr/|./opt/kob/|
PREFIX=/usr prefix=/opt/kob|s|^\./usr/|./opt/kob/|
PREFIX=/usr bindir=/opt/bin mandir=/usr/man|s|^\./usr/bin/|./opt/bin/|;s|/share/man/|/man/|
NAMES
# The program alone was built: no test program, whatever the configure found.
built=$(find "$build" -type f -perm -u+x \( -name '*_tests' -o -name 'save_driver' \) -print)
[ -z "$built" ] || fail "make install built test programs: $built"
# Without GoogleTest the configure still makes the program's build.
cmake -S . -B "$bare" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$stage.log" 2>&1 ||
    { cat "$stage.log"; fail "configure without GoogleTest"; }
grep -q "GoogleTest not found" "$stage.log" || fail "the configure without GoogleTest did not say so"

version=$(sed -n 's/^project(kobcfg VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$("$stage/usr/bin/kobcfg" --version | head -n 1)" = "kobcfg $version" ] || fail "installed kobcfg --version"
# It reads and writes configurations: a text saved as a new file, and the file read back.
echo 'tab_size = 8' | "$stage/usr/bin/kobcfg" --restore "$config/KOB.CFG" 2> /dev/null ||
    fail "installed kobcfg --restore"
"$stage/usr/bin/kobcfg" --dump "$config/KOB.CFG" | grep -q '^tab_size = 8$' ||
    fail "installed kobcfg --dump"

# The page renders and neither formatter finds anything to say about it.
page="$stage/usr/share/man/man1/kobcfg.1"
warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
if command -v mandoc >/dev/null 2>&1; then
    warnings=$(mandoc -T lint "$page" 2>&1) || true
    [ -z "$warnings" ] || fail "mandoc: $warnings"
fi
text=$(groff -man -Tutf8 -P-cbou "$page" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" NOTES EXAMPLES \
    COPYRIGHT "SEE ALSO"; do
    grep -qx "$section" <<< "$text" || fail "man page has no $section"
done
section_text() { sed -n "/^$1\$/,/^[A-Z][A-Z ]*\$/p" <<< "$text" | sed '1d;$d'; }
# Its version is the program's (the one in project()), its licence the one in LICENSE.
th_version=$(sed -n 's/^\.TH KOBCFG 1 [0-9-]* "kobcfg \([0-9.]*\)".*/\1/p' "$page")
[ "$th_version" = "$version" ] || fail "the man page's .TH says version '$th_version', not $version"
holder=$(sed -n 's/^Copyright (c) \(.*\)/\1/p' LICENSE)
copyright=$(section_text COPYRIGHT | tr -s ' \n' '  ')
grep -qF "Copyright © $holder." <<< "$copyright" || fail "COPYRIGHT does not name $holder: $copyright"
grep -qF "MIT licence" <<< "$copyright" || fail "COPYRIGHT does not name the licence: $copyright"
# The examples show the program in use; building it is the README's and docs/development.md's.
! section_text EXAMPLES | grep -E '\$ (make|cmake) ' || fail "EXAMPLES show building"
for name in KOB.CFG KOB.BAK; do
    section_text FILES | grep -qx " *$name" || fail "FILES does not name $name"
done
# Every variable the program reads is in ENVIRONMENT.
environment=$(section_text ENVIRONMENT)
for name in $(grep -ohE '(std::|dos_)getenv\("[A-Z_]+"\)' program/*.cpp menus/*.cpp config_file/*.cpp \
    config_text/*.cpp console/*.cpp platform/*.cpp terminal/*.cpp | sed 's/.*("\(.*\)")/\1/' | sort -u); do
    grep -qw -- "$name" <<< "$environment" || fail "ENVIRONMENT does not name $name"
done
if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$page" 2>&1 | grep -q "kobcfg \\- change the settings\|kobcfg - change the settings" ||
        fail "man -l does not render the page"
fi

# `make run`: options pass through ARGS; in a real terminal the program starts in the build's
# scratch folder, says so in the title, and a save creates its KOB.CFG there and nowhere else.
run_version=$(make --no-print-directory -s run BUILD_DIR="$build" ARGS=--version 2>&1 | grep '^kobcfg ')
[ "$run_version" = "kobcfg $version" ] || fail "make run ARGS=--version: $run_version"
scratch=$(realpath "$build")/run
rm -f "$scratch/KOB.CFG"
checkout_files() { find "$SOURCE" -maxdepth 1 -iname 'kob*' -printf '%p %s %T@\n' | sort; }
before=$(checkout_files)
t() { tmux -L "$SOCKET" "$@"; }
t -f /dev/null new-session -d -s run -x 80 -y 25 \
    "env LANG=C.UTF-8 TERM=tmux-256color PATH=/usr/bin:/bin make --no-print-directory -C '$SOURCE' run BUILD_DIR='$build'; echo status=\$?; exec sleep 600"
t set -g escape-time 0
wait_until() { # what, then the command that must succeed within a minute
    local what=$1 deadline=$((SECONDS + 60))
    shift
    until "$@"; do
        ((SECONDS <= deadline)) || fail "make run: $what; screen: $(t capture-pane -p -t run)"
        sleep 0.05
    done
}
on_screen() { t capture-pane -p -t run | grep -qF -- "$1"; }
title_is() { [ "$(t display -p -t run '#{pane_title}')" = "$1" ]; }
wait_until "no load error screen" on_screen "  Press a key"
wait_until "title not the scratch folder's KOB.CFG" title_is "kobcfg: $scratch/KOB.CFG (new)"
t send-keys -t run Enter
wait_until "no menu" on_screen "  e: Set colors"
t send-keys -t run Escape
wait_until "no save question" on_screen "  Save this configuration [Y/N]?"
t send-keys -t run y
wait_until "did not end" on_screen "status=0"
on_screen "kobcfg: saved $scratch/KOB.CFG" || fail "make run: no saved line"
[ -s "$scratch/KOB.CFG" ] || fail "make run: no KOB.CFG in $scratch"
[ "$(checkout_files)" = "$before" ] || fail "make run: the checkout changed: $(checkout_files)"
t kill-server

make --no-print-directory uninstall PREFIX=/usr DESTDIR="$stage" BUILD_DIR="$build" > /dev/null
left=$(cd "$stage" && find . \( -type f -o -type l \))
[ -z "$left" ] || fail "left after uninstall: $left"
echo ok
