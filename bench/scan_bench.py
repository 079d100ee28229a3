#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The scan benchmark: quillet-scan beside the tools a user would pick instead.

Builds Quillet in Release (build-bench/), makes a synthetic tree with the shared generator
(shared/bench/mktree.py), compiles the shared reference walker (shared/bench/limitscan.c) with
cc -O2 into a temporary folder, then times every tool on the same warm tree, in one run, the
tools taking turns. Reports medians, ratios and peak memory (/usr/bin/time -v), and fails when
quillet-scan and the reference walker disagree on the number of empty folders.

usage: bench/scan_bench.py [--dirs N] [--files N] [--seed N] [--runs N] [--tree EXISTING]
The shared folder is $QUILLET_SHARED, else ../shared beside the repository.
Not a test: CI does not run it.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def timed(cmd, cwd):
    """Wall seconds and peak RSS in MiB of one run, output discarded."""
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-v"] + cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, errors="replace")
    wall = time.perf_counter() - start
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr)
    return wall, (int(m.group(1)) / 1024 if m else float("nan"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dirs", type=int, default=200000)
    ap.add_argument("--files", type=int, default=800000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--tree", help="scan this existing tree instead of making one")
    args = ap.parse_args()

    shared = os.environ.get("QUILLET_SHARED", os.path.join(os.path.dirname(TOP), "shared"))
    run([os.path.join(TOP, "tools", "install-deps.sh"), "cmake", "ninja-build", "g++",
         "qt6-base-dev", "python3", "findutils", "fd-find", "rmlint", "time"])
    build = os.path.join(TOP, "build-bench")
    run(["cmake", "-S", TOP, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DQUILLET_BUILD_TESTS=OFF"], stdout=subprocess.DEVNULL)
    run(["ninja", "-C", build, "quillet-scan"], stdout=subprocess.DEVNULL)
    qscan = os.path.join(build, "bin", "quillet-scan")

    work = tempfile.mkdtemp(prefix="quillet-bench.")
    try:
        limitscan = os.path.join(work, "limitscan")
        run(["cc", "-O2", "-o", limitscan, os.path.join(shared, "bench", "limitscan.c")])
        tree = os.path.abspath(args.tree) if args.tree else os.path.join(work, "tree")
        if not args.tree:
            run([sys.executable, os.path.join(shared, "bench", "mktree.py"), tree,
                 str(args.dirs), str(args.files), str(args.seed)])
        rmlint_out = os.path.join(work, "rmlint.out")
        tools = [
            ("limitscan (reference)", [limitscan, tree]),
            ("quillet-scan --raw", [qscan, "--raw", tree]),
            ("find -type d -empty", ["find", tree, "-type", "d", "-empty"]),
            ("fdfind -t e -t d", ["fdfind", "-HI", "--no-ignore", "-t", "e", "-t", "d", ".", tree]),
            ("rmlint -T ed", ["rmlint", "-T", "ed", "-o", "fdupes:" + rmlint_out, tree]),
        ]

        def count(name, cmd):
            if os.path.exists(rmlint_out):
                os.remove(rmlint_out)
            out = subprocess.run(cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True, errors="replace").stdout
            if name.startswith("limitscan"):
                return int(re.search(r"(\d+) empty", out).group(1))
            if name.startswith("rmlint"):
                with open(rmlint_out, errors="replace") as f:
                    return sum(1 for line in f if line.strip())
            return sum(1 for line in out.splitlines() if line)

        counts = {name: count(name, cmd) for name, cmd in tools}  # also warms the cache
        samples = {name: [] for name, _ in tools}
        for r in range(args.runs):
            for name, cmd in tools[r % len(tools):] + tools[:r % len(tools)]:
                if os.path.exists(rmlint_out):
                    os.remove(rmlint_out)  # rmlint renames an existing output aside
                samples[name].append(timed(cmd, work))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    med = {n: statistics.median(w for w, _ in s) for n, s in samples.items()}
    ref, find = med["limitscan (reference)"], med["find -type d -empty"]
    what = tree if args.tree else f"{args.dirs} folders, {args.files} files (seed {args.seed})"
    print(f"\ntree: {what}; "
          f"{os.cpu_count()} cores; {args.runs} runs each, warm cache, tools taking turns")
    print(f"{'tool':24} {'found':>7} {'median s':>9} {'x ref':>6} {'x find':>7} {'peak MiB':>9}")
    for name, _ in tools:
        peak = max(m for _, m in samples[name])
        print(f"{name:24} {counts[name]:>7} {med[name]:>9.3f} {med[name] / ref:>6.2f} "
              f"{med[name] / find:>7.2f} {peak:>9.1f}")
    print("(find and fdfind report folders with no entries at all; rmlint, the reference and "
          "quillet-scan report folders that hold nothing but empty folders)")
    if counts["quillet-scan --raw"] != counts["limitscan (reference)"]:
        print("quillet-scan and the reference walker disagree on the count", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
