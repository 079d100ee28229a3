#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Quillet and runs every test: the plain build first (with its
# Debian package checked, and under CI also installed and removed), then an optimised Release
# build, the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, the worker's tests
# under ThreadSanitizer and a short fuzzing run, each in a build folder of its own. Warnings are
# errors in every build here. Last, the Windows build (Qt for mingw built once and cached) with its
# tests and the end-to-end run under Wine. --quick runs the plain build only. JOBS (default: every
# processor) limits the build's and the tests' parallel jobs, for a small machine: JOBS=2
# tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
[ "${1:-}" = "--quick" ] && quick=1

tools/install-deps.sh

export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/quillet-runtime.XXXXXX)
    export XDG_RUNTIME_DIR
fi
chmod 700 "$XDG_RUNTIME_DIR"

jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "tools/test.sh: JOBS must be a number of jobs, 1 or more (it is \"$jobs\")" >&2
    exit 2
fi
build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_WERROR=ON "$@" \
        >/dev/null
    ninja -C "$dir" -j "$jobs"
}
run_tests() {
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

echo "== build and test"
build build
run_tests build
[ "$quick" -eq 1 ] && exit 0

echo "== Debian package"
tools/package-test.sh build # installs and removes it only under CI

echo "== Release build"
build build-release -DCMAKE_BUILD_TYPE=Release
run_tests build-release

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
build build-asan -DQUILLET_SANITIZE=address,undefined
ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests build-asan

echo "== ThreadSanitizer (worker)"
build build-tsan -DQUILLET_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
    run_tests build-tsan -L quillet_worker_tests

echo "== fuzzing the INI loader (60 s)"
if ! command -v clang++ >/dev/null 2>&1 ||
    ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q 'install ok installed'; then
    tools/install-deps.sh clang libclang-rt-14-dev
fi
CC=clang CXX=clang++ build build-fuzz -DQUILLET_BUILD_FUZZ=ON -DQUILLET_BUILD_TESTS=OFF
# The fuzzer adds what it finds to its corpus folder: it works on a copy, so the repository stays
# clean. A crash, a failed check or a timeout ends it with a non-zero status and an input file.
fuzz_dir=$(mktemp -d /tmp/quillet-fuzz.XXXXXX)
mkdir "$fuzz_dir/corpus" "$fuzz_dir/found"
cp tests/fuzz/corpus/ini/* "$fuzz_dir/corpus/"
fuzz_status=0
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build-fuzz/bin/quillet_ini_fuzz -max_total_time=60 -timeout=10 \
    -artifact_prefix="$fuzz_dir/found/" "$fuzz_dir/corpus" || fuzz_status=$?
if [ "$fuzz_status" -ne 0 ] || [ -n "$(ls -A "$fuzz_dir/found")" ]; then
    echo "The INI fuzzer found a failure; its input is in $fuzz_dir/found" >&2
    exit 1
fi
rm -rf "$fuzz_dir"

echo "== Windows build (mingw) and its tests under Wine"
if [ "$(nproc)" -lt 4 ]; then
    echo "Windows stage left out: $(nproc) processors are too few to build Qt for mingw in time"
else
    windows_start=$SECONDS
    tools/windows/build.sh --jobs "$jobs" --qt-jobs "$jobs" build-windows
    QUILLET_TEST_JOBS="$jobs" tools/windows/test.sh build-windows
    # The Windows program itself under Wine: hand-over, scan, delete and restore on a display.
    tools/windows/end-to-end.sh build-windows
    echo "Windows stage: $((SECONDS - windows_start)) s"
fi
