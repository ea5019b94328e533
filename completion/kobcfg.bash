# bash completion for kobcfg: its options, taken from the program's own --help so that they never
# differ from what it accepts, and file names for FILE (the operand, or --dump=FILE).

_kobcfg_options() { # the program; prints its short and long options, one a line
    local line
    while IFS= read -r line; do
        [[ $line =~ ^\ +(-[[:alnum:]]),\ +(--[[:alnum:]][[:alnum:]-]*) ]] &&
            printf '%s\n%s\n' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" && continue
        [[ $line =~ ^\ +(--[[:alnum:]][[:alnum:]-]*) ]] && printf '%s\n' "${BASH_REMATCH[1]}"
    done < <(LC_ALL=C "$1" --help 2> /dev/null)
}

_kobcfg() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i
    local IFS=$'\n'
    COMPREPLY=()
    # Options until "--"; after it, and for any other word, FILE. "=" is a word of its own when
    # it is in COMP_WORDBREAKS, as it is by default: --dump=FILE.
    local options=1
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && options=
    done
    if [[ -n $options && $cur == -* && $prev != = ]]; then
        # The program named on the command line, so that ./build/kobcfg tells its own options.
        local program=${COMP_WORDS[0]}
        [[ $program == ~* ]] && program=$HOME${program#\~}
        COMPREPLY=($(compgen -W "$(_kobcfg_options "$program")" -- "$cur"))
        return
    fi
    compopt -o filenames 2> /dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _kobcfg kobcfg
