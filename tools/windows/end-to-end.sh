#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Windows Quillet.exe under Wine on a private Xvfb display through one round: a scan
# of a small tree given on the command line, tick all, delete, restore; checks the folders on
# the disk after each step and saves a screenshot of each in BUILD_DIR/screenshots/end-to-end/.
#   tools/windows/end-to-end.sh [BUILD_DIR]   (after tools/windows/build.sh; needs the Linux
#                                              build's quillet_screen_grab in build/bin)
set -euo pipefail

src="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$src/build-windows}" && pwd)"
grab="$src/build/bin/quillet_screen_grab"
[ -x "$grab" ] || { echo "Build the Linux tree first (tools/run.sh or tools/test.sh --quick): $grab" >&2; exit 1; }
shots="$build/screenshots/end-to-end"
rm -rf "$shots"
mkdir -p "$shots"
work="$(mktemp -d /tmp/quillet-wine-e2e.XXXXXX)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
[ -n "${QUILLET_E2E_KEEP:-}" ] && trap - EXIT
export DISPLAY="$display"
# Made with the display there: a prefix made without one shows no window at its first start.
wineboot -i >/dev/null 2>&1
wineserver -w

tree="$work/tree"
mkdir -p "$tree/a/b" "$tree/c"
: >"$tree/file"
winpath="Z:${tree//\//\\}"

# Waits up to 60 s for a condition on the disk (the program's own work), never for a time.
wait_for() {
    local i
    for i in $(seq 600); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    echo "end-to-end: gave up waiting for: $1" >&2
    cat "$work/quillet.log" >&2 || true
    exit 1
}
# The screen settles a moment after the state it shows: a screenshot only, never a check.
shot() { sleep 1.5; "$grab" "$shots/$1.png" 2>/dev/null; echo "screenshot $1"; }

(cd "$build/Quillet" && /usr/lib/wine/wine64 Quillet.exe "$winpath" >"$work/quillet.log" 2>&1 &)
main=""
wait_for 'main=$(xdotool search --onlyvisible --name "^Corvana Quillet$" 2>/dev/null | head -1); [ -n "$main" ]'
shot 01-scanned-on-start
xdotool key ctrl+a
shot 02-all-ticked
xdotool key Delete
shot 03-delete-asks
xdotool key shift+Tab space # the question's default is Cancel: OK is the button before it
wait_for '[ ! -e "$tree/a" ] && [ ! -e "$tree/c" ] && [ -e "$tree/file" ]'
shot 04-deleted
xdotool key Return
xdotool key alt+e
sleep 0.5
xdotool key Up Return # Restore, the menu's last entry
shot 05-restore-dialog
# The dialog is centred on the main window: its first restore point, then Restore.
xdotool mousemove --window "$main" 218 110 click 1
shot 06-restore-point-shown
xdotool mousemove --window "$main" 456 433 click 1
sleep 0.5
xdotool key shift+Tab space
wait_for '[ -d "$tree/a/b" ] && [ -d "$tree/c" ]'
shot 07-restored
echo "end-to-end under Wine: scanned, deleted and restored; screenshots in $shots"
