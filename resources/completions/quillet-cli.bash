# SPDX-License-Identifier: MIT
# bash completion for quillet-cli: its commands, each command's options, restore point numbers,
# and folders for everything else.
_quillet_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W 'scan delete points show restore forget exclusions junk
            --help --version' -- "$cur")
        return 0
    fi
    local command=${COMP_WORDS[1]} options=
    case $command in
    scan) options='--json --null --exclude --junk --help' ;;
    delete) options='--dry-run --yes --json --only --keep-roots --exclude --junk --help' ;;
    points) options='--json --help' ;;
    show | restore) options='--json --help' ;;
    forget) options='--help' ;;
    exclusions | junk) options='--json --help' ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    case $command in
    show | restore | forget)
        local numbers
        numbers=$(quillet-cli points 2>/dev/null | awk '{print $1}')
        mapfile -t COMPREPLY < <(compgen -W "$numbers" -- "$cur")
        return 0
        ;;
    points) return 0 ;;
    junk)
        ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W 'list add remove reset' -- "$cur")
        return 0
        ;;
    exclusions)
        if ((COMP_CWORD == 2)); then
            mapfile -t COMPREPLY < <(compgen -W 'list add remove clear' -- "$cur")
            return 0
        fi
        [[ ${COMP_WORDS[2]} == add || ${COMP_WORDS[2]} == remove ]] || return 0
        ;;
    esac
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    return 0
}
complete -F _quillet_cli quillet-cli
