#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Quillet and starts it. The program, the About library it
# loads and the command-line tools quillet-scan and quillet-cli are built, not the test suite.
# JOBS (default: every processor) limits the build's parallel jobs: JOBS=2 tools/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "tools/run.sh: JOBS must be a number of jobs, 1 or more (it is \"$jobs\")" >&2
    exit 2
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j "$jobs" Quillet About quillet-scan quillet-cli
exec build/bin/Quillet "$@"
