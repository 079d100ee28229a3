# SPDX-License-Identifier: MIT
# bash completion for quillet-scan: its options, and folders for everything else.
_quillet_scan()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local i
    # After "--" every word is a folder.
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && prev=--
    done
    if [[ $cur == -* && $prev != -- && $prev != --exclude && $prev != --threads ]]; then
        local options='--raw --json --null --progress --exclude --threads --junk --help --help-all --version'
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    if [[ $prev == --threads ]]; then
        mapfile -t COMPREPLY < <(compgen -W "1 2 4 8 16" -- "$cur")
        return 0
    fi
    # An exclusion entry is a piece of a path: folders are the likeliest ones.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    return 0
}
complete -F _quillet_scan quillet-scan
