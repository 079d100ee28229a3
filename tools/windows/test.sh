#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Windows build's test programs under Wine, headless, in a Wine prefix of Quillet's own.
#   tools/windows/test.sh [BUILD_DIR]   (BUILD_DIR as given to tools/windows/build.sh)
set -euo pipefail

src="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$src/build-windows}"
build="$(cd "$build" && pwd)"
export WINEPREFIX="${QUILLET_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quillet/wine}"
export WINEDEBUG=-all
# No window of Wine's own (the prefix's first start would show one) and no display needed.
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    # The new prefix goes on setting itself up after wineboot returns: a program started
    # meanwhile cannot make its windows.
    wineserver -w
fi
# The test programs find the Qt and run-time DLLs in the laid-out folder.
export WINEPATH="Z:${build//\//\\}\\Quillet"
# The single-instance tests make windows, which Wine makes only on a display: a virtual one,
# which nothing else uses.
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    ctest --test-dir "$build" --output-on-failure --timeout 300 -j "${QUILLET_TEST_JOBS:-4}"
# The laid-out tools run as they are: a scan of a small tree finds its empty folders.
tree="$(mktemp -d /tmp/quillet-wine-scan.XXXXXX)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/empty/below" "$tree/full"
: >"$tree/full/file"
found="$(/usr/lib/wine/wine64 "$build/Quillet/quillet-scan.exe" "Z:${tree//\//\\}" | tr -d '\r' | cut -f1)"
if [ "$found" != "Z:$tree/empty" ]; then
    echo "quillet-scan.exe under Wine found '$found', not Z:$tree/empty" >&2
    exit 1
fi
echo "quillet-scan.exe under Wine: found Z:$tree/empty"
