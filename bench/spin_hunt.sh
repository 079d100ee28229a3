#!/bin/bash
# SPDX-License-Identifier: MIT
# Many scans of one tree in a row, any run past LIMIT seconds caught while it runs: each thread's
# user and system ticks, where it sleeps, and every stack through gdb. For the rare run that
# spins (once 36 s with 72 s of CPU on a million folders, where the runs around it took 2.7 s).
#
#   usage: bench/spin_hunt.sh QUILLET_SCAN RUNS THREADS TREE [LIMIT]
# Not a test: CI does not run it.
set -u
scan=$1 runs=$2 threads=$3 tree=$4 limit=${5:-10}
for i in $(seq "$runs"); do
    start=$(date +%s%N)
    "$scan" --threads "$threads" "$tree" >/dev/null &
    pid=$!
    caught=0
    while kill -0 "$pid" 2>/dev/null; do
        sleep 0.5
        if [ "$caught" = 0 ] && [ $(( ($(date +%s%N) - start) / 1000000000 )) -ge "$limit" ]; then
            caught=1
            echo "run $i: past $limit s"
            for t in /proc/"$pid"/task/*; do
                echo "thread ${t##*/}: utime stime $(awk '{print $14, $15}' "$t/stat") in $(cat "$t/wchan")"
            done
            gdb -p "$pid" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E "^#|^Thread"
        fi
    done
    wait "$pid"
    status=$?
    echo "run $i: $(( ($(date +%s%N) - start) / 1000000 )) ms, exit $status"
done
