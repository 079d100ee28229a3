#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How long quillet-cli commands take while many of them write the same store at once.

    bench/lock_wait_bench.py [--cli PATH] [--writers 32] [--rounds 20]

Each writer adds --rounds exclusion entries, one command each, all to one Exclusion.ini in a
scratch data folder; prints the median and the worst command time (start to exit) and checks
that every entry arrived. The worst time shows whether a writer can starve at the lock."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "bin", "quillet-cli"))
    parser.add_argument("--writers", type=int, default=32)
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--dir", default=None, help="where the scratch data folder goes")
    args = parser.parse_args()
    if args.dir is not None:
        args.dir = os.path.abspath(args.dir)  # a relative XDG_CONFIG_HOME is ignored
    with tempfile.TemporaryDirectory(dir=args.dir) as home:
        env = dict(os.environ, XDG_CONFIG_HOME=home)
        times = []
        lock = threading.Lock()

        def writer(w):
            for r in range(args.rounds):
                start = time.monotonic()
                subprocess.run([args.cli, "exclusions", "add", f"/w{w}/r{r}"], env=env,
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                with lock:
                    times.append(time.monotonic() - start)

        begun = time.monotonic()
        threads = [threading.Thread(target=writer, args=(w,)) for w in range(args.writers)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        total = time.monotonic() - begun
        listed = subprocess.run([args.cli, "exclusions", "list"], env=env, check=True,
                                capture_output=True).stdout.split(b"\n")
        entries = len(set(line for line in listed if line))
        if len([line for line in listed if line]) != entries:
            print("repeated entries:", len([line for line in listed if line]))
        want = args.writers * args.rounds
        print(f"{args.writers} writers x {args.rounds}: median {statistics.median(times) * 1000:.0f} ms, "
              f"worst {max(times) * 1000:.0f} ms, all {total:.1f} s, entries {entries}/{want}")
        return 0 if entries == want else 1


if __name__ == "__main__":
    sys.exit(main())
