# --dump and --restore through the real executable: no terminal needed, the exact round trip,
# partial and bad texts, failures that leave the file alone, and KOB.CFG in a git repository
# read through the dump.
SEEDS=$(realpath "$(dirname "$0")/../../fuzz/seeds/fuzz_text_round_trip")
source "$(dirname "$0")/plain_lib.sh"
export PATH=/usr/bin:/bin

# Run with no terminal at all: standard input, output and error are files or pipes.
k() { setsid "$KOBCFG" "$@"; }

# A file whose key map is in save order comes back byte for byte; any other file as a save
# writes it (a text that sets a field as it is keeps every field, and the save sorts the map).
for seed in sorted_defaults_file full_map_file empty_map_file defaults_file odd_values_file; do
    cp "$SEEDS/$seed" F.CFG
    k --dump F.CFG > f.txt 2> err || fail "$seed: dump failed: $(cat err)"
    grep -q $'\e' f.txt && fail "$seed: the dump holds an escape"
    k --restore G.CFG < f.txt 2> err || fail "$seed: restore failed: $(cat err)"
    [ "$(tail -n 1 err)" = "kobcfg: saved $WORK/G.CFG" ] || fail "$seed: restore said '$(cat err)'"
    cp F.CFG H.CFG
    echo 'tab_size = '"$(sed -n 's/^tab_size = \([-0-9]*\).*/\1/p' f.txt)" |
        k --restore H.CFG 2> err || fail "$seed: saving it failed: $(cat err)"
    cmp -s G.CFG H.CFG || fail "$seed: the restored file differs from a save of it"
    case $seed in
    sorted_* | full_* | empty_*) cmp -s F.CFG G.CFG || fail "$seed: the restored file differs" ;;
    esac
    rm -f G.CFG
done

# --dump - reads the KOB.CFG on standard input with the checks of a load: the same text as the
# dump of the file, and the reasons of a load for what is no KOB.CFG (nothing, too short, a byte
# too many, two files in one, the text form given by mistake).
cp "$SEEDS/odd_values_file" F.CFG
k --dump F.CFG > file.txt
k --dump - < F.CFG > stdin.txt 2> err || fail "--dump -: $(cat err)"
cmp -s file.txt stdin.txt || fail "--dump -: not the dump of the file"
cat F.CFG | k --dump=- > stdin.txt || fail "--dump=- from a pipe"
cmp -s file.txt stdin.txt || fail "--dump=- from a pipe: not the dump of the file"
for case in "empty|the file ends too soon" "short|the file ends too soon" \
    "trailing|signature is wrong" "twice|signature is wrong" "text|signature is wrong"; do
    IFS='|' read -r what reason <<<"$case"
    case $what in
    empty) : > in ;;
    short) head -c 345 F.CFG > in ;;
    trailing) { cat F.CFG; printf x; } > in ;;
    twice) cat F.CFG F.CFG > in ;;
    text) cp file.txt in ;;
    esac
    status=0
    k --dump - < in > out 2> err || status=$?
    [ "$status" = 1 ] && [ ! -s out ] && grep -q "^kobcfg: <stdin> does not load: .*$reason" err ||
        fail "--dump - of $what: $status $(cat err)"
done
# A pipe left non-blocking by the program that made it is waited on, not taken for a failure;
# the writer takes its time, so that the first read finds nothing there.
if command -v perl >/dev/null 2>&1; then
    nonblocking_stdin() {
        perl -MFcntl -e 'fcntl(STDIN, F_SETFL, fcntl(STDIN, F_GETFL, 0) | O_NONBLOCK) or die;
            exec @ARGV' "$KOBCFG" "$@"
    }
    { sleep 0.3; cat F.CFG; } | nonblocking_stdin --dump - > stdin.txt 2> err ||
        fail "--dump - of a non-blocking pipe: $(cat err)"
    cmp -s file.txt stdin.txt || fail "--dump - of a non-blocking pipe: not the dump"
    { sleep 0.3; echo 'tab_size = 7'; } | nonblocking_stdin --restore F.CFG 2> err ||
        fail "--restore from a non-blocking pipe: $(cat err)"
    k --dump F.CFG | grep -q '^tab_size = 7$' || fail "--restore from a non-blocking pipe: not saved"
    # The wait is a wait, not a loop of reads: over 1.6 s of it, the run takes a small part of
    # that in CPU time (a loop that reads again at once would take all of it).
    TIMEFORMAT='%3U %3S'
    { time { sleep 1.6; echo 'tab_size = 6'; } | nonblocking_stdin --restore F.CFG 2> err; } 2> cpu
    awk '{ exit !($1 + $2 < 0.4) }' cpu || fail "waiting on a non-blocking pipe took $(cat cpu) s CPU"
fi
# A restore saves no file named -: that is its input.
status=0
echo 'tab_size = 7' | k --restore - 2> err || status=$?
[ "$status" = 2 ] && [ ! -e ./- ] || fail "--restore -: $status $(cat err)"

# --defaults: the built-in defaults as text, with no file read or made; restored over a file
# of other values, the defaults as a save leaves them (the map sorted).
mkdir defaults && cd defaults
k --dump --defaults > ../defaults.txt 2> ../err || fail "--dump --defaults: $(cat ../err)"
[ -z "$(ls -A)" ] || fail "--dump --defaults made a file: $(ls -A)"
cp "$SEEDS/full_map_file" D.CFG
k --restore D.CFG < ../defaults.txt 2> /dev/null
cmp -s D.CFG "$SEEDS/sorted_defaults_file" || fail "--defaults restored: not the defaults"
printf 'damaged' > KOB.CFG
k --defaults --dump | cmp -s - ../defaults.txt || fail "--defaults read the KOB.CFG there"
cd ..
for args in "--defaults" "--defaults --dump F.CFG" "--restore --defaults"; do
    status=0
    # shellcheck disable=SC2086
    k $args < /dev/null > out 2> err || status=$?
    [ "$status" = 2 ] && [ ! -s out ] || fail "$args: $status $(cat err)"
done

# One field changes one line of the dump; the located KOB.CFG is the default FILE. (Saved once
# first, so that its map is in the order every save leaves.)
cp "$SEEDS/odd_values_file" KOB.CFG
echo 'tab_size = -32768' | k --restore 2> /dev/null
cp KOB.CFG saved_first.cfg
k --dump > before.txt
echo 'tab_size = 8' | k --restore 2> err || fail "partial restore: $(cat err)"
k --dump > after.txt
[ "$(diff before.txt after.txt | grep '^[<>]')" = "< tab_size = -32768           # below 1: the menus never store it
> tab_size = 8" ] || fail "partial restore changed: $(diff before.txt after.txt)"

# Without FILE, the KOB.CFG on PATH is read and written where it is; none is made here.
mkdir -p elsewhere onpath
cp saved_first.cfg onpath/KOB.CFG
(cd elsewhere && PATH="$WORK/onpath:$PATH" k --dump > ../path.txt) || fail "dump along PATH"
cmp -s path.txt before.txt || fail "dump along PATH: not the file on PATH"
(cd elsewhere && echo 'wrap_column = 60' | PATH="$WORK/onpath:$PATH" k --restore 2> ../err) ||
    fail "restore along PATH: $(cat err)"
[ "$(cat err)" = "kobcfg: saved $WORK/onpath/KOB.CFG" ] || fail "restore along PATH: $(cat err)"
[ -z "$(ls elsewhere)" ] || fail "restore along PATH wrote in the current directory"
k --dump onpath/KOB.CFG | grep -q '^wrap_column = 60$' || fail "restore along PATH: not saved"

# --which names the file a run would load and save, as the run chooses it: the current folder's,
# else the first on PATH, else a new one here; status 1 where what it names is no file.
mkdir -p which/here which/onpath
w() { (cd which/here && PATH="$WORK/which/onpath:$PATH" k --which "$@"); }
[ "$(w)" = "$WORK/which/here/KOB.CFG (new)" ] || fail "--which, no file: $(w)"
cp saved_first.cfg which/onpath/KOB.CFG
[ "$(w)" = "$WORK/which/onpath/KOB.CFG" ] || fail "--which, a file on PATH: $(w)"
cp saved_first.cfg which/here/KOB.CFG
[ "$(w)" = "$WORK/which/here/KOB.CFG" ] || fail "--which, a file here: $(w)"
[ "$(w ../onpath/KOB.CFG)" = "$WORK/which/onpath/KOB.CFG" ] || fail "--which FILE"
[ "$(w nowhere/x.cfg 2>&1)" = "kobcfg: $WORK/which/here/nowhere/x.cfg: No such file or directory" ] ||
    fail "--which of a missing folder: $(w nowhere/x.cfg 2>&1)"
rm which/here/KOB.CFG which/onpath/KOB.CFG
mkdir which/here/KOB.CFG
status=0
w > out 2> err || status=$?
[ "$status" = 1 ] && [ ! -s out ] && [ "$(cat err)" = "kobcfg: $WORK/which/here/KOB.CFG: Is a directory" ] ||
    fail "--which of a folder: $status $(cat out err)"

# A PATH entry with a blank in it is one folder: not "my" on the one side and "dir" (here) on the
# other, though both hold a KOB.CFG.
mkdir -p "which/pd/my dir" which/pd/my which/here/dir
for f in "which/pd/my dir" which/pd/my which/here/dir; do cp saved_first.cfg "$f/KOB.CFG"; done
rmdir which/here/KOB.CFG
[ "$(cd which/here && PATH="$WORK/which/pd/my dir:$PATH" k --which)" = "$WORK/which/pd/my dir/KOB.CFG" ] ||
    fail "--which with a blank in PATH: $(cd which/here && PATH="$WORK/which/pd/my dir:$PATH" k --which)"

# Starts kobcfg with the arguments in the folder under strace, which stops it as it opens the
# file: standard input from the input file, standard error into err. Sets tracer (strace) and
# stopped (kobcfg). strace tells when the stop has taken hold; the process is in a tracing stop at
# every system call as well. (The leak check of a sanitized build cannot run under a tracer.)
stop_at_open() {
    local folder=$1 file=$2 input=$3
    shift 3
    rm -f "$WORK/trace"
    (cd "$folder" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        exec strace -o "$WORK/trace" -P "$file" -e trace=openat \
        -e inject=openat:signal=SIGSTOP:when=1 "$KOBCFG" "$@") < "$input" > /dev/null 2> err &
    tracer=$!
    for _ in $(seq 200); do
        grep -q '^--- stopped by SIGSTOP ---$' "$WORK/trace" 2> /dev/null && break
        sleep 0.05
    done
    stopped=$(pgrep -P "$tracer" || true)
    grep -q '^--- stopped by SIGSTOP ---$' "$WORK/trace" 2> /dev/null && [ -n "$stopped" ] || {
        kill -KILL "$tracer" $stopped 2> /dev/null || true
        fail "$*: kobcfg did not stop at the open"
    }
}

# The messages name the file that was found and loaded, even when another KOB.CFG turns up ahead
# of it once the search is over: strace stops kobcfg as it opens the damaged file it found on
# PATH, and a file is put into the current folder then.
if command -v strace >/dev/null 2>&1; then
    mkdir -p race/here race/onpath
    for command in --dump "--restore --force"; do
        rm -f race/here/* race/onpath/*
        printf 'damaged' > race/onpath/KOB.CFG
        echo 'tab_size = 3' > race/text
        PATH="$WORK/race/onpath:$PATH" stop_at_open race/here "$WORK/race/onpath/KOB.CFG" \
            race/text $command
        printf 'other' > race/here/KOB.CFG
        kill -CONT "$stopped"
        status=0
        wait "$tracer" || status=$?
        found="$WORK/race/onpath/KOB.CFG"
        case $command in
        --dump) [ "$status" = 1 ] && grep -q "^kobcfg: $found does not load: " err ;;
        --restore*)
            [ "$status" = 0 ] && grep -q "^kobcfg: warning: $found does not load " err &&
                [ "$(tail -n 1 err)" = "kobcfg: saved $found" ]
            ;;
        esac || fail "$command, a file ahead on PATH after the search: $status $(cat err)"
        grep -q "$WORK/race/here" err && fail "$command named the file that turned up: $(cat err)"
        [ "$(cat race/here/KOB.CFG)" = other ] || fail "$command changed the file that turned up"
    done
fi

# The backup is of the file whose load failed, and of no other: this restore is stopped once it
# has opened the damaged file, another restore saves over that file (its backup takes the
# damaged bytes), then this one goes on. It takes no backup of the other's valid file, and says
# so; the damaged bytes stay in the backup.
if command -v strace >/dev/null 2>&1; then
    mkdir -p race2
    printf 'damaged' > race2/KOB.CFG
    echo 'tab_size = 3' > race2/text
    stop_at_open . "$WORK/race2/KOB.CFG" race2/text --restore --force "$WORK/race2/KOB.CFG"
    echo 'tab_size = 5' | k --restore --force race2/KOB.CFG 2> other ||
        fail "the other restore: $(cat other)"
    cmp -s race2/KOB.BAK <(printf 'damaged') || fail "the other restore kept no backup"
    kill -CONT "$stopped"
    status=0
    wait "$tracer" || status=$?
    [ "$status" = 0 ] && [ "$(tail -n 2 err)" = "kobcfg: warning: $WORK/race2/KOB.CFG changed after \
it did not load; no backup taken, $WORK/race2/KOB.BAK left as it was
kobcfg: saved $WORK/race2/KOB.CFG" ] || fail "backup after another save: $status $(cat err)"
    cmp -s race2/KOB.BAK <(printf 'damaged') || fail "the damaged bytes are lost: $(cat race2/KOB.BAK)"
fi

# A megabyte of faults costs memory in proportion to the text, not to the faults: a hundred of
# each kind are kept, the others counted. (A sanitized build cannot start under such a limit.)
if (ulimit -v 40000 && "$KOBCFG" --version > /dev/null 2>&1); then
    status=0
    (ulimit -v 40000 && yes x | head -c 1048576 | k --restore many.cfg) 2> err || status=$?
    [ "$status" = 1 ] && [ "$(tail -n 2 err)" = "<stdin>: 524188 more errors not shown
kobcfg: nothing saved" ] && [ ! -e many.cfg ] || fail "a megabyte of faults: $status $(tail -n 3 err)"
fi

# Bad text: every wrong line told, exit 1, the file untouched.
cp KOB.CFG saved.cfg
status=0
printf 'tab_size = 8\nflags = many\n\nkey Ctrl+Q+ = 5\n' | k --restore 2> err || status=$?
[ "$status" = 1 ] || fail "bad text: exit status $status"
[ "$(cat err)" = '<stdin>:2: flags: "many" is not a number
<stdin>:4: key "Ctrl+Q+": no such key
kobcfg: nothing saved' ] || fail "bad text: stderr '$(cat err)'"
cmp -s KOB.CFG saved.cfg || fail "bad text: the file changed"

# What the messages quote of the text reaches the terminal with no control in it.
status=0
printf 'key \e]0;owned\a\e[2J = 1\n' | k --restore 2> err || status=$?
[ "$status" = 1 ] && grep -q '^<stdin>:1: key "?\]0;owned??\[2J": no such key$' err ||
    fail "controls in the text: $status $(cat -v err)"
grep -q $'[\e\a]' err && fail "a control reached standard error"

# A text too long to be a configuration is refused before anything is read into the record.
status=0
head -c 2000000 /dev/zero | k --restore 2> err || status=$?
[ "$status" = 1 ] && grep -q 'more than 1048576 bytes' err || fail "long text: $status $(cat err)"
cmp -s KOB.CFG saved.cfg || fail "long text: the file changed"

# A file that does not load: the reason, exit 1, nothing on standard output.
# A folder or a pipe is named as what it is, and the pipe is not opened (nothing writes to it).
# A name the host cannot follow gets the host's own reason.
long=$(printf '%0300d' 0)
for case in "missing|no.cfg|No such file or directory" \
    "missing folder|nowhere/KOB.CFG|No such file or directory" \
    "short|short.cfg|the file ends too soon" "trailing|trailing.cfg|signature is wrong" \
    "folder|folder.cfg|Is a directory" "pipe|pipe.cfg|not a regular file" \
    "too long|$long.cfg|File name too long" "file as folder|short.cfg/KOB.CFG|Not a directory" \
    "link loop|loop.cfg|Too many levels of symbolic links"; do
    IFS='|' read -r what name reason <<<"$case"
    case $what in
    short) head -c 100 saved.cfg > "$name" ;;
    trailing) { cat saved.cfg; printf x; } > "$name" ;;
    folder) mkdir "$name" ;;
    pipe) mkfifo "$name" ;;
    "link loop") ln -s loop.cfg "$name" ;;
    esac
    status=0
    k --dump "$name" > out 2> err || status=$?
    [ "$status" = 1 ] || fail "$what: exit status $status"
    [ ! -s out ] || fail "$what: wrote to standard output"
    grep -q "^kobcfg: $WORK/$name does not load: .*$reason" err || fail "$what: '$(cat err)'"
done

# A file that is there but does not load (a damaged one, or a dump given as FILE by mistake) is
# refused with the reason, and --check says the same; nothing is written, no backup made.
k --dump saved.cfg > dump.txt
for name in trailing.cfg dump.txt; do
    cp "$name" before
    for command in --restore --check; do
        status=0
        echo 'tab_size = 3' | k $command "$name" 2> err || status=$?
        [ "$status" = 1 ] && [ "$(cat err)" = "kobcfg: $WORK/$name does not load (Exec format \
error (not a KOB.CFG: its length or signature is wrong)); use --force to replace it" ] ||
            fail "$command $name: $status $(cat err)"
        cmp -s "$name" before && [ ! -e "${name%.*}.bak" ] || fail "$command $name: changed"
    done
done

# With --force it is overwritten, with a warning, from the defaults; then a line tells where its
# bytes are kept, or, where the backup's name takes no backup (a folder or a read-only file
# there), that they are not: what is there then stays as it was.
cp trailing.cfg damaged.cfg
for there in nothing folder read-only; do
    cp damaged.cfg trailing.cfg
    rm -rf trailing.bak
    case $there in
    folder) mkdir trailing.bak ;;
    read-only) echo old > trailing.bak && chmod 444 trailing.bak ;;
    esac
    status=0
    echo 'tab_size = 3' | k --restore --force trailing.cfg 2> err || status=$?
    old="the old bytes of $WORK/trailing.cfg"
    kept="kobcfg: $old are kept in $WORK/trailing.bak"
    [ $there = nothing ] || kept="kobcfg: warning: $old are not kept in $WORK/trailing.bak"
    [ "$status" = 0 ] && [ "$(sed -n 2p err)" = "$kept" ] &&
        [ "$(sed -n 3p err)" = "kobcfg: saved $WORK/trailing.cfg" ] &&
        grep -q "^kobcfg: warning: $WORK/trailing.cfg does not load .*; what the text leaves out \
takes the defaults$" err || fail "damaged file, $there as the backup: $status $(cat err)"
    k --dump trailing.cfg | grep -q '^tab_size = 3$' || fail "damaged file, $there: not restored"
    case $there in
    nothing) cmp -s trailing.bak damaged.cfg || fail "damaged file: no backup of its bytes" ;;
    folder) [ -d trailing.bak ] || fail "damaged file: the folder as the backup changed" ;;
    read-only) [ "$(cat trailing.bak)" = old ] || fail "damaged file: the read-only one changed" ;;
    esac
done
rm -rf trailing.bak

# A text with no statement restores nothing, and says so; the file stays as it was.
cp saved.cfg before
for text in '' $'# only a comment\n\n   \n'; do
    status=0
    printf '%s' "$text" | k --restore saved.cfg 2> err || status=$?
    [ "$status" = 1 ] && [ "$(cat err)" = "<stdin>: nothing to restore: the text has no field or key line
kobcfg: nothing saved" ] || fail "empty text: $status $(cat err)"
done
cmp -s saved.cfg before || fail "empty text: the file changed"

# --check: the messages and status of the restore, nothing written; a new file is not made.
cp saved.cfg checked.cfg
status=0
printf 'tab_size = 9\nwrap_column = 0\n' | k --check checked.cfg 2> err || status=$?
[ "$status" = 0 ] && [ "$(cat err)" = "<stdin>:2: warning: wrap_column 0 is below 1: the menus never store it
kobcfg: $WORK/checked.cfg would be saved; --check saves nothing" ] || fail "--check: $status $(cat err)"
cmp -s checked.cfg saved.cfg || fail "--check wrote the file"
status=0
printf 'tab_size = x\n' | k --check new.cfg 2> err || status=$?
[ "$status" = 1 ] && [ ! -e new.cfg ] && [ "$(tail -n 1 err)" = "kobcfg: nothing saved" ] ||
    fail "--check of a bad text: $status $(cat err)"
echo 'tab_size = 9' | k --check new.cfg 2> /dev/null && [ ! -e new.cfg ] || fail "--check made a file"

# Errors come before warnings, however many warnings stand before them, and what is left out is
# counted: a dump of a file with many words no key gives (149 of 150 here), and one typo at its
# end.
{
    echo 'keys = none'
    for i in $(seq 150); do printf 'key 0x%04X = 1\n' $((0x0100 + i)); done
    echo 'tab_size = eight'
} > many.txt
status=0
k --restore saved.cfg < many.txt 2> err || status=$?
[ "$status" = 1 ] && [ "$(head -n 1 err)" = '<stdin>:152: tab_size: "eight" is not a number' ] &&
    [ "$(tail -n 2 err)" = "<stdin>: 50 more warnings not shown
kobcfg: nothing saved" ] && [ "$(wc -l < err)" = 102 ] || fail "many warnings, one error: $(head -n 3 err)"

# Nor is a restore saved over a folder or a pipe.
for name in folder.cfg pipe.cfg; do
    status=0
    echo 'tab_size = 3' | k --restore "$name" 2> err || status=$?
    [ "$status" = 1 ] && [ "$(cat err)" = "kobcfg: $WORK/$name not saved: $(
        [ -d "$name" ] && echo 'Is a directory' || echo 'not a regular file')" ] ||
        fail "restore to $name: $status $(cat err)"
done
[ -z "$(ls folder.cfg)" ] && [ -p pipe.cfg ] || fail "restore to a folder or a pipe changed it"

# A name that ends in a slash names a folder: the host's reason for it, the slash kept.
mkdir real
cp saved.cfg real/KOB.CFG
for case in "real/KOB.CFG/|Not a directory" "nodir/|No such file or directory" \
    "real/|Is a directory"; do
    name=${case%|*}
    status=0
    echo 'tab_size = 3' | k --restore "$name" 2> err || status=$?
    [ "$status" = 1 ] && [ "$(cat err)" = "kobcfg: $WORK/$name not saved: ${case#*|}" ] ||
        fail "restore to $name: $status $(cat err)"
done
cmp -s real/KOB.CFG saved.cfg && [ ! -e nodir ] || fail "restore to a name with a slash wrote"

# In a folder deeper than PATH_MAX the current folder has no name: the file is named as far as
# it is known, once.
(
    mkdir deep && cd deep
    for i in $(seq 20); do
        d=$(printf 'd%0250d' "$i")
        mkdir "$d" && cd "$d"
    done
    echo 'tab_size = 3' | k --restore 2> ../err0 || fail "restore in a deep folder: $(cat ../err0)"
    [ "$(cat ../err0)" = "kobcfg: saved KOB.CFG" ] || fail "deep folder: $(cat ../err0)"
    [ "$(k --which)" = KOB.CFG ] || fail "--which in a deep folder: $(k --which)"
) 2> err || fail "$(cat err)"

# A read-only file is not saved over; it stays as it was.
cp saved.cfg ro.cfg
chmod 444 ro.cfg
status=0
echo 'tab_size = 9' | k --restore ro.cfg 2> err || status=$?
[ "$status" = 1 ] && grep -q "^kobcfg: $WORK/ro.cfg not saved: " err || fail "read-only: $(cat err)"
cmp -s ro.cfg saved.cfg || fail "read-only: the file changed"

# git: with the textconv setting, a changed KOB.CFG shows as the changed line of text.
if command -v git >/dev/null 2>&1; then
    export HOME=$WORK GIT_CONFIG_NOSYSTEM=1
    mkdir repo && cd repo
    git init -q
    git config user.name test && git config user.email test@example.invalid
    echo '[Kk][Oo][Bb].[Cc][Ff][Gg] diff=kobcfg' > .gitattributes
    git config diff.kobcfg.textconv "$KOBCFG --dump"
    cp ../saved.cfg KOB.CFG
    git add .gitattributes KOB.CFG && git commit -qm one
    echo 'color_normal = white on blue' | "$KOBCFG" --restore KOB.CFG 2> /dev/null
    [ "$(git diff | grep '^[-+][^-+]')" = "-color_normal = 0xF0         # black on light grey, blinking
+color_normal = 0x1F         # white on blue" ] || fail "git diff: $(git diff)"
    git commit -qam two
    git log -p -1 | grep -q '^+color_normal = 0x1F' || fail "git log -p: $(git log -p -1)"
    git diff --no-textconv HEAD~1 | grep -q '^Binary files' || fail "git diff without textconv"
    git show HEAD~1:KOB.CFG | "$KOBCFG" --dump - | grep -q '^color_normal = 0xF0 ' ||
        fail "git show REV:KOB.CFG | kobcfg --dump -"
    # The pattern takes the name in any case, as kobcfg itself finds it.
    cp ../saved.cfg kob.cfg && git add kob.cfg
    git diff --cached | grep -q '^+tab_size = ' || fail "kob.cfg not shown as text: $(git diff --cached)"
fi
echo ok
