#!/usr/bin/env bash
# `make test-terminals`: every *_test.sh here, in real emulators under Xvfb, against the kobcfg
# given as $1. Installs what it lacks (Debian packages). EMU_ONLY="xterm kitty" narrows the
# emulators; EMU_KEEP=DIR keeps a screenshot of each failure.
set -uo pipefail
kobcfg=$(realpath "$1") || exit 1
cd "$(dirname "$0")"

packages=(xvfb:Xvfb xdotool:xdotool imagemagick:import x11-utils:xwininfo xterm:xterm
    kitty:kitty rxvt-unicode:urxvt stterm:stterm alacritty:alacritty
    xfce4-terminal:xfce4-terminal konsole:konsole mlterm:mlterm screen:screen pterm:pterm
    qterminal:qterminal zutty:zutty)
missing=()
for entry in "${packages[@]}"; do
    command -v "${entry#*:}" >/dev/null 2>&1 || missing+=("${entry%%:*}")
done
fc-list 2>/dev/null | grep "DejaVu Sans Mono" >/dev/null || missing+=(fonts-dejavu-core) # no -q: fc-list must not die of SIGPIPE under pipefail
if ((${#missing[@]})); then
    echo "== installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}" ||
        { $sudo apt-get update -q &&
            $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends \
                "${missing[@]}"; } || exit 1
fi

failed=()
for test in *_test.sh; do
    echo "== ${test%.sh}"
    bash "$test" "$kobcfg"
    status=$?
    if [ "$status" = 77 ]; then
        echo "   skipped"
    elif [ "$status" != 0 ]; then
        failed+=("${test%.sh}")
    fi
done
if ((${#failed[@]})); then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "all passed"
