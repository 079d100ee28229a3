#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The scan benchmark, end to end: builds Quillet in Release (build-bench/), makes a deterministic
# synthetic tree with mktree.py, runs the in-process benchmark (quillet_scan_bench), then times
# whole scanner processes side by side on the same tree, warm cache: quillet-scan, limitscan (the
# one-thread lower bound), find, fd and rmlint. It fails if quillet-scan and limitscan disagree
# on the number of empty folders.
#
# usage: bench/run-scan-bench.sh [DIRS [FILES [SEED]]]     (default 100000 400000 1)
# environment: RUNS (timed runs per tool, default 5), QUILLET_BENCH_TREE (scan this existing tree
# instead of making one; it is left in place), QUILLET_BENCH_ARGS (extra options for
# quillet_scan_bench, e.g. --benchmark_format=json).
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dirs=${1:-100000}
files=${2:-400000}
seed=${3:-1}
runs=${RUNS:-5}
build="$top/build-bench"

"$top/tools/install-deps.sh" cmake ninja-build g++ qt6-base-dev libbenchmark-dev python3 \
    findutils fd-find rmlint

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLET_BUILD_TESTS=OFF \
    -DQUILLET_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target quillet-scan quillet_scan_bench limitscan

work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -n "${QUILLET_BENCH_TREE:-}" ]; then
    tree=$(cd "$QUILLET_BENCH_TREE" && pwd)
else
    tree="$work/tree"
    python3 "$top/bench/mktree.py" "$tree" "$dirs" "$files" "$seed"
fi

echo
echo "tree: $tree ($(stat -f -c %T "$tree")), $(nproc) cores, kernel $(uname -r)"
"$build/bin/limitscan" "$tree" # also warms the page cache
echo

# shellcheck disable=SC2086 # QUILLET_BENCH_ARGS is a list of options
"$build/bin/quillet_scan_bench" --tree="$tree" ${QUILLET_BENCH_ARGS:-}

# Microseconds since the epoch, without starting a process.
now_us() { echo "${EPOCHREALTIME/./}"; }

# time_tool NAME WHAT COUNT_FILTER COMMAND...: one untimed run to count what the tool reports,
# then RUNS timed runs with the output thrown away; appends a row to $work/rows.
time_tool() {
    local name=$1 what=$2 filter=$3
    shift 3
    local count
    count=$(cd "$work" && { "$@" 2>/dev/null || true; } | eval "$filter" || true)
    local samples=() start end
    for ((i = 0; i < runs; i++)); do
        start=$(now_us)
        (cd "$work" && "$@" >/dev/null 2>&1)
        end=$(now_us)
        samples+=($((end - start)))
    done
    local sorted
    sorted=$(printf '%s\n' "${samples[@]}" | sort -n)
    local median min
    median=$(awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }' <<<"$sorted")
    min=$(head -n 1 <<<"$sorted")
    printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$what" "$count" "$median" "$min" >>"$work/rows"
}

lines='grep -c .'
: >"$work/rows"
time_tool limitscan "empty trees, every level" "awk '{ print \$3 }'" "$build/bin/limitscan" "$tree"
time_tool "quillet-scan --raw" "empty trees, every level" "$lines" "$build/bin/quillet-scan" --raw "$tree"
time_tool "quillet-scan" "rows: top of each tree" "$lines" "$build/bin/quillet-scan" "$tree"
time_tool "find -type d -empty" "folders with no entry" "$lines" find "$tree" -type d -empty
time_tool "fd -t e -t d" "folders with no entry" "$lines" fdfind -HI -t d -t e . "$tree"
time_tool "fd -t e -t d -j1" "folders with no entry" "$lines" fdfind -HI -j1 -t d -t e . "$tree"
time_tool "rmlint -T ed" "empty trees, every level" "$lines" rmlint -T ed -o fdupes "$tree"

echo
echo "Whole processes on a warm cache, $runs timed runs each (ratio: median / limitscan's median)"
awk -F '\t' '
    NR == 1 { base = $4 }
    { printf "%-22s %-26s %8s %10.1f %10.1f %7.2f\n", $1, $2, $3, $4 / 1000, $5 / 1000, $4 / base }
' "$work/rows" | {
    printf '%-22s %-26s %8s %10s %10s %7s\n' tool reports count "median ms" "min ms" ratio
    cat
}

expected=$(awk -F '\t' 'NR == 1 { print $3 }' "$work/rows")
found=$(awk -F '\t' 'NR == 2 { print $3 }' "$work/rows")
if [ "$expected" != "$found" ]; then
    echo "quillet-scan --raw found $found empty folders, limitscan $expected" >&2
    exit 1
fi
