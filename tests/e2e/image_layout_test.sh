# How the program's image is laid out: constants never in an executable segment, and in a static
# link the code of an interactive run gathered where cmake/first_pages.ld puts it, every object
# that file names still one of ours.
SOURCE=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/plain_lib.sh"
LAYOUT=$SOURCE/cmake/first_pages.ld
CACHE=$(dirname "$KOBCFG")/CMakeCache.txt

# Each LOAD segment that may execute, with the sections it holds.
executable_sections() {
    readelf -lW "$KOBCFG" | awk '
        /^Program Headers:/ { headers = 1; next }
        headers && /^  [A-Z_]+ +0x/ { if ($1 == "LOAD" && / R E /) exec[n] = 1; n++ }
        /Section to Segment mapping/ { headers = 0; mapping = 1; next }
        mapping && /^ +[0-9]+ / { if (exec[$1 + 0]) for (k = 2; k <= NF; k++) print $k }'
}
sections=$(executable_sections)
[ -n "$sections" ] || fail "no executable segment found"
data=$(grep -v -E '^\.(init|plt|plt\.got|plt\.sec|iplt|text|text\..*|fini)$|^__libc_freeres_fn$' \
    <<< "$sections" || true)
[ -z "$data" ] || fail "sections that are not code in an executable segment: $(echo $data)"

# Every object the layout names is built from a source of ours.
while read -r object; do
    found=$(find "$SOURCE" -path "$SOURCE/build*" -prune -o -name "$object" -print -quit)
    [ -n "$found" ] || fail "cmake/first_pages.ld names $object, which no source gives"
done < <(grep -o -E 'libkobcfg_[a-z]+\.a:[a-z_]+\.cpp' "$LAYOUT" | sed 's/.*://' | sort -u)

# Where the build took the layout, the program has it.
if grep -q '^KOBCFG_HAS_FIRST_PAGES:INTERNAL=1$' "$CACHE" 2> /dev/null; then
    # Read whole first: grep -q leaving early would end readelf with SIGPIPE under pipefail.
    headers=$(readelf -SW "$KOBCFG")
    grep -q ' \.text\.first ' <<< "$headers" || fail "no .text.first section"
    grep -q ' \.rodata\.first ' <<< "$headers" || fail "no .rodata.first section"
fi
echo ok
