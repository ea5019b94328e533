# The shell completions as installed, in a real bash (through bash-completion's own loader) and a
# real zsh (through compinit), typed at in tmux: Tab completes an option, lists every option the
# program's --help names, and completes a file name where FILE goes, quoted as the shell needs.
source "$(dirname "$0")/tmux_lib.sh"
command -v zsh >/dev/null 2>&1 || { echo "zsh is not installed"; exit 77; }
LOADER=/usr/share/bash-completion/bash_completion
[ -r "$LOADER" ] || { echo "bash-completion is not installed"; exit 77; }

# Installed from the program's own build, into a prefix of its own.
BUILD=$(dirname "$KOBCFG")
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" > "$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fail "cmake --install"; }
mkdir "$WORK/files"
touch "$WORK/files/my settings.cfg" "$WORK/files/other.cfg"
# The long options as the program lists them.
mapfile -t OPTIONS < <("$KOBCFG" --help | grep -oE '^ +(-[[:alnum:]], +)?--[[:alnum:]][[:alnum:]-]*' |
    grep -oE -- '--[[:alnum:]-]+$')
((${#OPTIONS[@]} >= 4)) || fail "--help lists only: ${OPTIONS[*]}"

# The line being typed: the last prompt line on the screen, without the prompt.
typed() { screen | grep '^> ' | tail -n 1 | sed 's/^> //; s/ *$//'; }
typed_is() { [ "$(typed)" = "$1" ]; }

# Types the text, presses Tab and waits for the line to read as wanted; then clears it.
expect_completion() {
    local text=$1 wanted=$2
    t send-keys -t main -l "$text"
    t send-keys -t main Tab
    wait_until "$SHELL_NAME: '$text' Tab: '$(typed)', not '$wanted'" typed_is "$wanted"
    t send-keys -t main C-u
    wait_until "$SHELL_NAME: the line was not cleared" typed_is ""
}

# Types "kobcfg -" and asks for every completion: each option of --help is listed.
expect_listed_options() {
    t send-keys -t main -l "kobcfg --"
    t send-keys -t main "$@"
    for option in "${OPTIONS[@]}"; do
        wait_until "$SHELL_NAME: $option not listed" on_screen "$option"
    done
    t send-keys -t main C-c
    t send-keys -t main -l "clear"
    t send-keys -t main Enter
}

# The shell's name, the command that starts it, what sets its completion up, then the keys that
# list every completion.
check_shell() {
    SHELL_NAME=$1
    local start=$2 setup=$3
    shift 3
    start_pane 100 30 "$start"
    t send-keys -t main -l "export PATH='$PREFIX/bin':\$PATH; cd '$WORK/files'; $setup; PS1='> '; PROMPT='> '; clear"
    t send-keys -t main Enter
    wait_until "$SHELL_NAME: no prompt" typed_is ""
    expect_completion "kobcfg --du" "kobcfg --dump"
    expect_completion "kobcfg --restore my" 'kobcfg --restore my\ settings.cfg'
    expect_completion "kobcfg --dump=ot" "kobcfg --dump=other.cfg"
    expect_completion "kobcfg -- oth" "kobcfg -- other.cfg"
    expect_listed_options "$@"
    t kill-server
}

# bash: no start files; bash-completion finds the completion under the prefix's share folder.
check_shell bash "env HOME='$WORK' XDG_DATA_DIRS='$PREFIX/share' bash --norc --noprofile" \
    "source '$LOADER'" Tab Tab
# zsh: no start files; the installed folder first on fpath.
check_shell zsh "env HOME='$WORK' zsh -f" \
    "fpath=('$PREFIX/share/zsh/site-functions' \$fpath); autoload -Uz compinit; compinit -u -D" Tab
echo ok
