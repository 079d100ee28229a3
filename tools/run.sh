#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Quillet and starts it. Until the windows exist this runs the
# headless scanner on the folder given (default: your home folder) and prints what it finds.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build
if [ -x build/bin/Quillet ]; then
    exec build/bin/Quillet "$@"
fi
echo "The Quillet windows are not built yet; running the headless scanner instead." >&2
exec build/bin/quillet-scan "${@:-$HOME}"
