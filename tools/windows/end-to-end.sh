#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Windows Quillet.exe under Wine on a private Xvfb display through one round: a scan
# of a small tree handed over by a second start, tick all, delete, restore; waits for each
# window and each change on the disk (never for a time), and saves a screenshot of each step in
# BUILD_DIR/screenshots/end-to-end/.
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
# The Windows platform plug-in, whatever the Linux tests set.
unset QT_QPA_PLATFORM
# Made with the display there: a prefix made without one shows no window at its first start.
wineboot -i >/dev/null 2>&1
wineserver -w

tree="$work/tree"
mkdir -p "$tree/a/b" "$tree/c"
: >"$tree/file"
winpath="Z:${tree//\//\\}"
# The restore gives the folders their times back: set apart from now, so that a re-created
# folder that kept its own shows.
touch -d '2001-02-03 04:05:06' "$tree/a/b" "$tree/a" "$tree/c"
times() { stat -c '%n %Y' "$tree/a" "$tree/a/b" "$tree/c"; }
times_before=$(times)

# Waits up to 120 s for a condition (on the disk or the screen's windows), never for a time.
wait_for() {
    local i
    for i in $(seq 1200); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    echo "end-to-end: gave up waiting for: $1" >&2
    cat "$work/quillet.log" >&2 || true
    exit 1
}
# The shown windows, and among them those that another window owns (dialogs, message boxes:
# Wine marks them WM_TRANSIENT_FOR); the main window is the one of its name that none owns.
shown() { xdotool search --onlyvisible --classname '^quillet\.exe$' 2>/dev/null || true; }
is_owned() { xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id'; }
owned() {
    local w
    for w in $(shown); do is_owned "$w" && echo "$w"; done
    return 0
}
unowned_main() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Corvana Quillet$' 2>/dev/null); do
        is_owned "$w" || { echo "$w"; return 0; }
    done
}
# Keys go to the window under the pointer (Wine sets no X focus without a window manager).
point_at() { xdotool mousemove --window "$1" 8 8; }
# The first shown window that is not among the ids in $1, into $new; false while there is none.
new=""
find_new() {
    local w
    new=""
    for w in $(shown); do
        case " $1 " in *" $w "*) ;; *) new=$w; return 0 ;; esac
    done
    return 1
}
# Waits for a window that was not shown before (the ids in $1), and points at it.
wait_new() {
    wait_for "find_new \"$1\""
    point_at "$new"
}
# Waits until no owned window is shown, and points at the main window.
wait_idle() {
    wait_for '[ -z "$(owned)" ]'
    point_at "$main"
}
# The screen settles a moment after the state it shows: a screenshot only, never a check.
shot() { sleep 1; "$grab" "$shots/$1.png" 2>/dev/null; echo "screenshot $1"; }

# The first start opens the scan wizard by itself; a second start hands the tree over to it
# through the running copy's window, and it scans.
# (Its own output goes to the log; the shell's word on its end, when cleared away, nowhere.)
(cd "$build/Quillet" && /usr/lib/wine/wine64 Quillet.exe >"$work/quillet.log" 2>&1 &) 2>/dev/null
main=""
wait_for 'main=$(unowned_main); [ -n "$main" ]'
wait_for '[ -n "$(owned)" ]'
wizard=$(owned | head -1)
shot 01-wizard
(cd "$build/Quillet" && /usr/lib/wine/wine64 Quillet.exe "$winpath" >"$work/second.log" 2>&1)
# The wizard closes when the scan is done.
wait_for '! shown | grep -qx "$wizard"'
wait_idle
shot 02-scanned
xdotool key ctrl+a
shot 03-all-ticked
before=$(shown)
xdotool key Delete
wait_new "$before"
shot 04-delete-asks
before=$(shown)
xdotool key shift+Tab space # the question's default is Cancel: OK is the button before it
wait_for '[ ! -e "$tree/a" ] && [ ! -e "$tree/c" ] && [ -e "$tree/file" ]'
wait_new "$before" # the note that they went
shot 05-deleted
xdotool key Return
wait_idle
# Edit's last entry is Restore: the menu is waited for, then its entry taken.
before=$(shown)
xdotool key alt+e
wait_new "$before"
xdotool key Up Return
restore=""
wait_for 'restore=$(xdotool search --onlyvisible --name "^Restore$" 2>/dev/null | head -1); [ -n "$restore" ]'
point_at "$restore"
shot 06-restore-dialog
# The first restore point of the list on the dialog's left, then Restore.
xdotool mousemove --window "$restore" 100 52 click 1
shot 07-restore-point-shown
before=$(shown)
xdotool mousemove --window "$restore" 331 375 click 1
wait_new "$before"
xdotool key shift+Tab space
wait_for '[ -d "$tree/a/b" ] && [ -d "$tree/c" ]'
# Their times come back once every folder is made.
wait_for '[ "$(times)" = "$times_before" ]'
shot 08-restored
echo "end-to-end under Wine: handed over, scanned, deleted and restored; screenshots in $shots"
