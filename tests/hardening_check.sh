#!/usr/bin/env bash
# The program as each compiler, build type and link builds it, warnings as errors: always a
# position-independent executable with full RELRO and immediate binding, compiled with the stack
# protector, _FORTIFY_SOURCE and control-flow protection. hardening-check reads the dynamically
# linked ones; a static-pie has no dynamic symbols for it, so there readelf and the compile
# commands tell. Flags a distribution passes in CXXFLAGS are kept, never redefined.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-2}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v hardening-check >/dev/null 2>&1 || fail "hardening-check (devscripts) is not installed"

# compiler, build type, KOBCFG_LINK, CXXFLAGS, the _FORTIFY_SOURCE level the build must end with
# (none: left out)
cases=(
    "g++ RelWithDebInfo static - 2"
    "g++ RelWithDebInfo runtime - 2"
    "g++ RelWithDebInfo dynamic - 2"
    "g++ Debug static - 2"
    "clang++ Release static - 2"
    "clang++ Debug runtime - 2"
    "clang++ MinSizeRel dynamic - 2"
    "g++ None dynamic -O2,-D_FORTIFY_SOURCE=3 3"
    "clang++ None dynamic - none"
)
for row in "${cases[@]}"; do
    read -r cxx type link cxxflags fortify <<< "$row"
    [ "$cxxflags" = - ] && cxxflags="" || cxxflags=${cxxflags//,/ }
    build="$work/$cxx-$type-$link"
    what="$cxx $type $link${cxxflags:+ CXXFLAGS=$cxxflags}"
    echo "== $what"
    if ! { CXX=$cxx CXXFLAGS=$cxxflags cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" \
        -DKOBCFG_LINK="$link" -DKOBCFG_TESTS=OFF -DKOBCFG_WERROR=ON \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON && cmake --build "$build" -j "$JOBS" --target kobcfg; } \
        > "$build.log" 2>&1; then
        grep -E -A5 'error|warning' "$build.log" | head -n 40
        fail "$what does not build"
    fi
    # Linker warnings pass -Werror by; none is expected either.
    ! grep -i 'warning' "$build.log" || fail "$what: warnings"
    program="$build/kobcfg"

    # Every source of the program compiled with the flags (the libraries' and main's; the
    # libraries' code is position-independent as -fPIC).
    commands=$(grep '"command"' "$build/compile_commands.json")
    [ -n "$commands" ] || fail "$what: no compile commands"
    for flag in '-fPI[CE]' -fstack-protector-strong -fcf-protection; do
        missing=$(grep -vcE -- " $flag " <<< "$commands") || true
        [ "$missing" = 0 ] || fail "$what: $missing compile commands without $flag"
    done
    levels=$(grep -o -- '-D_FORTIFY_SOURCE=[0-9]' <<< "$commands" | sort | uniq -c | sed 's/^ *//') || true
    if [ "$fortify" = none ]; then
        [ -z "$levels" ] || fail "$what: _FORTIFY_SOURCE without optimisation: $levels"
        grep -q "built without _FORTIFY_SOURCE" "$build.log" || fail "$what: the configure did not say so"
    else
        # Each command defines it exactly once, at the level wanted.
        sources=$(wc -l <<< "$commands")
        [ "$levels" = "$sources -D_FORTIFY_SOURCE=$fortify" ] ||
            fail "$what: _FORTIFY_SOURCE in $sources commands: ${levels:-none}"
    fi

    [ "$(readelf -hW "$program" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')" = DYN ] ||
        fail "$what: not a position-independent executable"
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$what: no GNU_RELRO segment"
    readelf -dW "$program" | grep -q 'FLAGS_1.*NOW.*PIE' || fail "$what: no BIND_NOW PIE flags"
    if [ "$link" = static ]; then
        ! readelf -lW "$program" | grep -q INTERP || fail "$what: a program interpreter in a static link"
        [ -z "$(readelf -dW "$program" | grep NEEDED)" ] || fail "$what: shared libraries needed"
    elif [ "$fortify" != none ]; then
        hardening-check --quiet --nocfprotection "$program" || fail "$what: hardening-check"
    fi
    "$program" --version > /dev/null || fail "$what: kobcfg --version"
done
echo ok
