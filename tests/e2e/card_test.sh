# --card through the real executable, then through a real browser: Debian's chromium, headless,
# prints each card to PDF on Letter and on A4 paper and takes a screenshot; card_check.py reads
# the PDF back with pdftotext. The cards: the defaults, a map with bindings in every layer, 512
# bindings, and keys no PC key gives with hostile bytes around them. The PDFs and screenshots stay
# in build/test-output/card for a person to look at.
CHECK=$(realpath "$(dirname "$0")/card_check.py")
BIOS_KEYS=$(realpath "$(dirname "$0")/../data/bios_keys.tsv")
source "$(dirname "$0")/plain_lib.sh"
OUTPUT=${CARD_OUTPUT:-$(dirname "$KOBCFG")/test-output/card}
PYTHON=${KOBCFG_PYTHON:-/usr/bin/python3}
CHROMIUM=${KOBCFG_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}

# The footer's date fixed, so that pages made a moment apart compare alike.
k() { TZ=UTC SOURCE_DATE_EPOCH=1767225600 setsid "$KOBCFG" "$@"; }

# The statuses and messages of --dump, whatever the source; never a byte for a terminal.
mkdir -p folder
printf 'short' > SHORT.CFG
for source in missing.cfg SHORT.CFG folder -; do
    status_dump=0 status_card=0
    k --dump "$source" < SHORT.CFG > /dev/null 2> dump.err || status_dump=$?
    k --card "$source" < SHORT.CFG > card.html 2> card.err || status_card=$?
    [ "$status_card" = 1 ] && [ "$status_dump" = 1 ] || fail "$source: statuses $status_dump, $status_card"
    cmp -s dump.err card.err || fail "$source: --card says '$(cat card.err)', --dump '$(cat dump.err)'"
    [ ! -s card.html ] || fail "$source: a page for a file that does not load"
done
k --card --defaults > defaults.html 2> err || fail "--card --defaults: $(cat err)"
[ ! -s err ] || fail "--card --defaults said: $(cat err)"
k --dump --defaults | k --restore DEFAULTS.CFG 2> err || fail "saving the defaults: $(cat err)"
k --card - < DEFAULTS.CFG > input.html || fail "--card -"
k --card DEFAULTS.CFG > file.html || fail "--card FILE"
# The three differ only where they name their source.
source_free() { sed "s#$WORK/DEFAULTS.CFG\\|standard input\\|the built-in defaults#SOURCE#g" "$1"; }
for page in input file; do
    cmp -s <(source_free $page.html) <(source_free defaults.html) ||
        fail "--card $page differs from --card --defaults"
done
grep -q $'\e' defaults.html && fail "the page holds an escape"
grep -qx '<footer class="source">the built-in defaults &middot; 2026-01-01</footer>' defaults.html ||
    fail "footer: $(grep '<footer' defaults.html)"
open_gone_pipe
status=0
(trap '' PIPE && exec "$KOBCFG" --card --defaults >&5 2> err) || status=$?
[ "$status" = 1 ] && grep -q '^kobcfg: write error: ' err || fail "closed output: $status, $(cat err)"
exec 5>&-

# The maps.
{
    echo "key Left = left"
    echo "key Shift+F1 = 2"
    echo "key Ctrl+Left = 3"
    echo "key Alt+X = 4"
    echo "key keypad 7 = 6" # NumLock on
    echo "key keypad Home = 7" # Home's word; Shift+keypad 7 with NumLock on gives it too
    echo "key Ctrl+keypad Enter = 9"
    echo "key Space = 54"
} > layers.in
k --restore LAYERS.CFG < layers.in 2> err || fail "layers: $(cat err)"
awk -F'\t' 'NR > 1 && $3 != "none" { print $3 }' "$BIOS_KEYS" | sort -u |
    awk '{ print "key " $1 " = " (NR - 1) % 55 + 1 } END { for (i = NR; i < 512; i++)
        printf "key 0x%04X = %d\n", 40960 + i, i % 55 + 1 }' > full.in
[ "$(wc -l < full.in)" = 512 ] || fail "full.in: $(wc -l < full.in) lines"
k --restore FULL.CFG < full.in 2> /dev/null || fail "512 bindings"
# Hostile bytes in the lists and in the file's name, keys no key gives, commands that are none.
# The file lies deep in folders of long names, so that neither its name nor a list without a
# NUL, shown whole, may widen the page: the browser would shrink every drawing to fit.
deep=$WORK
for _ in $(seq 12); do deep=$deep/$(printf 'x%.0s' $(seq 150))$'\xff\xfe'; done
mkdir -p "$deep"
hostile=$deep/$'odd<b>&amp;"\'\x1b[31m\xff\xfe.CFG'
{
    printf '%s\n' 'binary_exts = "</style><script>alert(1)</script>&amp;\"'"'"'\x01\x1B\xFF"'
    printf '%s\n' 'fold_exts = "<!--\x00-->"' 'wrap_exts = "\\x41]]>"'
    printf 'indent_exts = "%s"\n' "$(printf '\\xFF%.0s' $(seq 80))"
    printf '%s\n' 'keys = none' # then a key may be bound twice
    printf '%s\n' 'key 0x8D00 = 5' 'key 305419896 = 6' 'key 0x0000 = 7' 'key F1 = 0' 'key F2 = 56'
    printf '%s\n' 'key F3 = -1' 'key F4 = 8' 'key F4 = 9' 'key Esc = 10'
} > nokey.in
k --restore "$hostile" < nokey.in 2> /dev/null || fail "the hostile file"
k --card "$hostile" > nokey.html || fail "--card of the hostile file"
grep -q '<script>\|\]\]>' nokey.html && fail "the lists reach the page unescaped"
grep -qF 'odd&lt;b&gt;&amp;amp;&quot;&#39;\x1B[31m\xFF\xFE.CFG' nokey.html ||
    fail "the file's name is not shown escaped: $(grep -o 'odd[^<]*' nokey.html | head -n 1)"

# Through the browser.
if [ -z "$CHROMIUM" ] || ! command -v pdftotext > /dev/null || ! "$PYTHON" -c 'import html5lib'; then
    echo "SKIP: needs chromium, pdftotext and $PYTHON with html5lib (make test-setup)"
    exit 77
fi
mkdir -p "$OUTPUT" "$WORK/home"
browser() {
    local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
        --disable-component-update --disable-sync --user-data-dir="$WORK/profile"
        --no-pdf-header-footer --hide-scrollbars)
    # Chromium will not start as root with its sandbox; nobody else needs it off.
    [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
    HOME="$WORK/home" timeout 120 "$CHROMIUM" "${flags[@]}" "$@" > /dev/null 2>&1
}
k --card LAYERS.CFG > layers.html
k --card FULL.CFG > full.html
cp defaults.html "$OUTPUT/defaults.html"
k --dump --defaults > defaults.txt
k --dump LAYERS.CFG > layers.txt
k --dump FULL.CFG > full.txt
k --dump "$hostile" > nokey.txt
for card in defaults layers full nokey; do
    "$PYTHON" "$CHECK" html $card.html || fail "$card: the page"
    sed 's/size: landscape;/size: A4 landscape;/' $card.html > $card-a4.html
    grep -q 'size: A4 landscape;' $card-a4.html || fail "$card: no page size to set"
    for paper in letter a4; do
        page=$card.html
        [ $paper = a4 ] && page=$card-a4.html
        browser --print-to-pdf="$WORK/$card-$paper.pdf" "file://$WORK/$page"
        [ -s "$card-$paper.pdf" ] || fail "$card: no PDF on $paper"
        "$PYTHON" "$CHECK" pdf $card.html $card-$paper.pdf $card.txt || fail "$card on $paper"
        cp $card-$paper.pdf "$OUTPUT/"
    done
    browser --screenshot="$WORK/$card.png" --window-size=1280,2000 "file://$WORK/$card.html"
    [ -s $card.png ] || fail "$card: no screenshot"
    cp $card.png "$OUTPUT/"
done
# The layers drawn: those a binding needs, and only those.
drawn() { grep -o 'aria-label="[A-Za-z]* keys"' "$1" | tr '\n' ' '; }
[ "$(drawn defaults.html)" = 'aria-label="Plain keys" aria-label="Shift keys" aria-label="Ctrl keys" ' ] ||
    fail "defaults: drawn $(drawn defaults.html)"
[ "$(drawn layers.html)" = 'aria-label="Plain keys" aria-label="Shift keys" aria-label="Ctrl keys" aria-label="Alt keys" ' ] ||
    fail "layers: drawn $(drawn layers.html)"
[ "$(drawn nokey.html)" = 'aria-label="Plain keys" aria-label="Shift keys" aria-label="Ctrl keys" ' ] ||
    fail "nokey: drawn $(drawn nokey.html)"
echo "ok: the cards are in $OUTPUT"
