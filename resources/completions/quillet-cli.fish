# SPDX-License-Identifier: MIT
# fish completion for quillet-cli: its commands, their options, restore point numbers, folders.
set -l commands scan delete points show restore forget exclusions junk
complete -c quillet-cli -f
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a scan -d 'List the empty folders'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a delete -d 'Record a restore point and remove the empty folders'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a points -d 'List the restore points'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a show -d 'List the folders of a restore point'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a restore -d 'Re-create the folders of a restore point'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a forget -d 'Erase a restore point'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a exclusions -d 'Show or change the exclusion list'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a junk -d 'Show or change the junk list'
complete -c quillet-cli -n "__fish_seen_subcommand_from scan delete" -a '(__fish_complete_directories (commandline -ct))'
complete -c quillet-cli -n "__fish_seen_subcommand_from scan delete" -l exclude -x -a '(__fish_complete_directories (commandline -ct))' -d 'Leave out folders whose path holds ENTRY'
complete -c quillet-cli -n "__fish_seen_subcommand_from delete" -l only -x -a '(__fish_complete_directories (commandline -ct))' -d 'Delete only what lies at or below PATH'
complete -c quillet-cli -n "__fish_seen_subcommand_from delete" -l dry-run -d 'List what would go and change nothing'
complete -c quillet-cli -n "__fish_seen_subcommand_from delete" -l yes -d 'Do not ask'
complete -c quillet-cli -n "__fish_seen_subcommand_from delete" -l keep-roots -d 'Keep each FOLDER itself, remove only what is below it'
complete -c quillet-cli -n "__fish_seen_subcommand_from scan delete points show restore exclusions junk" -l json -d 'Print JSON'
complete -c quillet-cli -n "__fish_seen_subcommand_from show restore forget" -a '(quillet-cli points 2>/dev/null | string trim | string split -f1 " ")'
complete -c quillet-cli -n "__fish_seen_subcommand_from exclusions; and not __fish_seen_subcommand_from list add remove clear" -a 'list add remove clear'
complete -c quillet-cli -n "__fish_seen_subcommand_from junk; and not __fish_seen_subcommand_from list add remove reset" -a 'list add remove reset'
complete -c quillet-cli -n "__fish_seen_subcommand_from exclusions; and __fish_seen_subcommand_from add remove" -a '(__fish_complete_directories (commandline -ct))'
complete -c quillet-cli -s h -l help -d 'Show the options'
