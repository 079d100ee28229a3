# SPDX-License-Identifier: MIT
# fish completion for quillet-scan: its options, and folders for everything else.
complete -c quillet-scan -f -a '(__fish_complete_directories (commandline -ct))'
complete -c quillet-scan -l raw -d "Every empty folder in the scan's own order"
complete -c quillet-scan -l json -d 'The rows as a JSON array'
complete -c quillet-scan -l null -d 'Print each path alone, ended by a NUL byte'
complete -c quillet-scan -l progress -d 'Show the progress on standard error'
complete -c quillet-scan -l junk -d 'Count the files of the junk list as nothing'
complete -c quillet-scan -l threads -x -a '1 2 4 8 16' -d 'Read folders with N threads'
complete -c quillet-scan -l exclude -x -a '(__fish_complete_directories (commandline -ct))' -d 'Leave out folders whose path holds ENTRY'
complete -c quillet-scan -s h -l help -d 'Show the options'
complete -c quillet-scan -l help-all -d "Show the options, Qt's own included"
complete -c quillet-scan -s v -l version -d 'Show the version'
