#!/usr/bin/env bash
# What `make test` needs on a Debian machine: installs whatever is missing when run as root,
# otherwise prints the one command that installs it and fails.
set -euo pipefail

find_missing() {
    missing=()
    need_command() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
    need_command cmake cmake
    need_command make make
    need_command g++ g++
    need_command clang++ clang
    need_command tmux tmux
    need_command screen screen
    need_command strace strace
    need_command groff groff-base
    need_command mandoc mandoc
    need_command man man-db
    need_command pgrep procps
    need_command setfacl acl
    need_command git git
    need_command zsh zsh
    [ -r /usr/share/bash-completion/bash_completion ] || missing+=(bash-completion)
    # The package: its build, its build dependencies, lintian and hardening-check.
    need_command dpkg-buildpackage dpkg-dev
    need_command dh debhelper
    need_command lintian lintian
    need_command hardening-check devscripts
    dpkg-query -W -f '${Status}' build-essential 2>/dev/null | grep -q 'ok installed' ||
        missing+=(build-essential)
    [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    # The benchmarks' smoke run: ncurses to compare with, and a terminal type without bce.
    [ -e /usr/include/ncursesw/curses.h ] || missing+=(libncurses-dev)
    [ -e /usr/share/terminfo/k/kitty-direct ] || [ -e /lib/terminfo/k/kitty-direct ] ||
        missing+=(ncurses-term)
    compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-$(uname -m).a" >/dev/null ||
        missing+=(libclang-rt-dev)
    locale -a 2>/dev/null | grep -qi '^c\.utf-\?8$' || missing+=(locales)
    # The key reference card's test: a browser prints it, poppler reads the PDF back.
    need_command chromium chromium
    need_command pdftotext poppler-utils
    [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import html5lib' 2>/dev/null ||
        missing+=(python3-html5lib)
}

find_missing
if ((${#missing[@]} == 0)); then
    echo "make test-setup: every package is present"
    exit 0
fi
if [ "$(id -u)" != 0 ]; then
    echo "make test needs packages that are not installed; as root, run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
install() { apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"; }
install || { apt-get update -q && install; }
find_missing
if ((${#missing[@]})); then
    echo "still missing after the install: ${missing[*]}" >&2
    exit 1
fi
