#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The scan benchmark: quillet-scan beside the tools a user would pick instead.

Builds Quillet in Release (build-bench/), makes a synthetic tree with the shared generator
(shared/bench/mktree.py), compiles the shared reference walker (shared/bench/limitscan.c) and
the many-thread walker (shared/bench/parwalk.c, the machine's limit) with cc -O2 into a
temporary folder, then times every tool on the same tree, in one run, the tools taking turns.
parwalk runs at each of quillet-scan's reader counts and at the machine's core count (for
"default"), each with -s (one statx per folder, as the scan does) and without.
Reports median wall and CPU (user + system) seconds, ratios to the reference walker and peak
memory (/usr/bin/time -v), and fails when quillet-scan and the reference walker disagree on
the number of empty folders.

  --cache warm   the tree is read once first and stays in the page cache (default)
  --cache cold   the page cache is dropped (/proc/sys/vm/drop_caches, as root) before every
                 run; says so and falls back to warm when it cannot
  --threads LIST quillet-scan's reader counts to time (default 1,2,4,8,15); "default" times
                 it without --threads, as a user runs it
  --exclusions N also times quillet-scan with N random exclusion entries beside none
  --exclusion-mib M  also times quillet-cli scan with an Exclusion.ini of M MiB of entries that
                 name no folder, beside one with none
  --build DIR    time the quillet-scan and quillet-cli of this existing build folder instead
                 of building this checkout into build-bench/
  --stop-runs N  also measures Ctrl-C to the scan's stop (its first row out) and to exit: N
                 runs per reader count, each interrupted at a random moment of its scan

usage: bench/scan_bench.py [--dirs N] [--files N] [--seed N] [--runs N] [--tree EXISTING]
                           [--build DIR] [--cache warm|cold] [--threads LIST] [--exclusions N]
                           [--exclusion-mib M] [--stop-runs N]
The shared folder is $QUILLET_SHARED, else ../shared beside the repository. The tree must lie
on a real disk (not tmpfs) for the cold figures to mean anything. fdfind comes from the
fd-find package. Not a test: CI does not run it.
"""
import argparse
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def drop_caches():
    """True when the page cache was dropped."""
    try:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def timed(cmd, cwd, env=None):
    """Wall seconds, CPU seconds and peak RSS in MiB of one run, output discarded."""
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-v"] + cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, errors="replace", env=env)
    wall = time.perf_counter() - start

    def field(name):
        m = re.search(name + r": ([\d.]+)", p.stderr)
        return float(m.group(1)) if m else float("nan")

    cpu = field(r"User time \(seconds\)") + field(r"System time \(seconds\)")
    return wall, cpu, field(r"Maximum resident set size \(kbytes\)") / 1024


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dirs", type=int, default=200000)
    ap.add_argument("--files", type=int, default=800000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--tree", help="scan this existing tree instead of making one")
    ap.add_argument("--build", help="time this existing build folder's binaries, building none")
    ap.add_argument("--cache", choices=["warm", "cold"], default="warm")
    ap.add_argument("--threads", default="1,2,4,8,15")
    ap.add_argument("--exclusions", type=int, default=0)
    ap.add_argument("--exclusion-mib", type=int, default=0)
    ap.add_argument("--stop-runs", type=int, default=0)
    args = ap.parse_args()
    counts_wanted = [t.strip() for t in args.threads.split(",")]

    shared = os.environ.get("QUILLET_SHARED", os.path.join(os.path.dirname(TOP), "shared"))
    run([os.path.join(TOP, "tools", "install-deps.sh"), "cmake", "ninja-build", "g++",
         "qt6-base-dev", "python3", "findutils", "fd-find", "time"])
    build = os.path.abspath(args.build) if args.build else os.path.join(TOP, "build-bench")
    if not args.build:
        run(["cmake", "-S", TOP, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
             "-DQUILLET_BUILD_TESTS=OFF"], stdout=subprocess.DEVNULL)
        run(["nice", "ninja", "-C", build, "-j4", "quillet-scan", "quillet-cli"],
            stdout=subprocess.DEVNULL)
    qscan = os.path.join(build, "bin", "quillet-scan")
    qcli = os.path.join(build, "bin", "quillet-cli")

    cold = args.cache == "cold"
    if cold and not drop_caches():
        print("cannot drop the page cache (needs root and /proc/sys/vm/drop_caches): "
              "timing a warm cache instead", file=sys.stderr)
        cold = False

    # The trees live in the temporary folder, one of the system's trees, which quillet-scan
    # never enters: point its rule at a system root of its own, as the tests do.
    os.environ["QUILLET_TEST_SYSTEM_ROOT"] = "/nonexistent/quillet-test-system-root"
    work = tempfile.mkdtemp(prefix="quillet-bench.")
    try:
        limitscan = os.path.join(work, "limitscan")
        parwalk = os.path.join(work, "parwalk")
        run(["cc", "-O2", "-o", limitscan, os.path.join(shared, "bench", "limitscan.c")])
        run(["cc", "-O2", "-pthread", "-o", parwalk, os.path.join(shared, "bench", "parwalk.c")])
        tree = os.path.abspath(args.tree) if args.tree else os.path.join(work, "tree")
        if not args.tree:
            run([sys.executable, os.path.join(shared, "bench", "mktree.py"), tree,
                 str(args.dirs), str(args.files), str(args.seed)])
        cores = os.cpu_count()
        tools = [("limitscan (reference)", [limitscan, tree])]
        scans = []
        for t in counts_wanted:
            if t == "default":
                scans.append(("quillet-scan --raw (default)", [qscan, "--raw", tree]))
            else:
                scans.append((f"quillet-scan --raw -t {int(t)}",
                              [qscan, "--raw", "--threads", str(int(t)), tree]))
        tools += scans
        tools.append(
            ("fdfind -t e -t d", ["fdfind", "-HI", "--no-ignore", "-t", "e", "-t", "d", ".", tree]))
        for t in counts_wanted:
            n = str(cores if t == "default" else int(t))
            if any(name == f"parwalk {n}" for name, _ in tools):
                continue
            tools += [(f"parwalk {n}", [parwalk, n, tree]),
                      (f"parwalk -s {n}", [parwalk, "-s", n, tree])]
        if args.exclusions:
            # Entries that name no folder of the tree: they cost, but exclude nothing.
            rng = random.Random(args.seed)
            excl = []
            for _ in range(args.exclusions):
                excl += ["--exclude", "/nowhere/" + "".join(rng.choice("abcdefghij")
                                                            for _ in range(12))]
            best = max(int(t) for t in counts_wanted if t != "default")
            tools.append((f"quillet-scan -t 1, {args.exclusions} excl",
                          [qscan, "--raw", "--threads", "1"] + excl + [tree]))
            tools.append((f"quillet-scan -t {best}, {args.exclusions} excl",
                          [qscan, "--raw", "--threads", str(best)] + excl + [tree]))

        env_for = {}
        if args.exclusion_mib:
            # The user's own list, as the program and quillet-cli read it.
            rng = random.Random(args.seed)
            for label, mib in (("none", 0), (f"{args.exclusion_mib} MiB", args.exclusion_mib)):
                home = os.path.join(work, "config-" + str(mib))
                data = os.path.join(home, "Corvana", "Brightwell V6", "Quillet")
                os.makedirs(data)
                with open(os.path.join(data, "Exclusion.ini"), "w") as f:
                    # Whole lines up to the size given, never past it: 64 MiB is the most the
                    # store accepts.
                    written = 0
                    while True:
                        line = "/nowhere/" + "".join(rng.choice("abcdefghij")
                                                     for _ in range(rng.randint(4, 40)))
                        if written + len(line) + 2 > mib << 20:
                            break
                        f.write(line + "\r\n")
                        written += len(line) + 2
                name = f"quillet-cli scan, Exclusion.ini {label}"
                tools.append((name, [qcli, "scan", tree]))
                env_for[name] = dict(os.environ, XDG_CONFIG_HOME=home)

        def count(name, cmd):
            out = subprocess.run(cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True, errors="replace", env=env_for.get(name)).stdout
            if name.startswith("limitscan") or name.startswith("parwalk"):
                m = re.search(r"(\d+) empty", out)
                return int(m.group(1)) if m else -1
            return sum(1 for line in out.splitlines() if line)

        counts = {name: count(name, cmd) for name, cmd in tools}  # also warms the cache
        samples = {name: [] for name, _ in tools}
        for r in range(args.runs):
            for name, cmd in tools[r % len(tools):] + tools[:r % len(tools)]:
                if cold:
                    drop_caches()
                samples[name].append(timed(cmd, work, env_for.get(name)))
        stops = {}
        if args.stop_runs:
            rng = random.Random(args.seed)
            for name, cmd in scans:
                whole = statistics.median(w for w, _, _ in samples[name])
                lat = []
                for _ in range(5 * args.stop_runs):
                    if len(lat) == args.stop_runs:
                        break
                    p = subprocess.Popen(cmd, cwd=work, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE)
                    time.sleep(rng.uniform(0.1, 0.9) * whole)
                    sent = time.perf_counter()
                    p.send_signal(signal.SIGINT)
                    # The rows come once the scan has stopped: the first byte marks the stop.
                    first = p.stdout.read(1)
                    stopped = time.perf_counter()
                    while p.stdout.read(1 << 20):
                        pass
                    err = p.stderr.read()
                    code = p.wait()
                    # A run whose scan ended first (a Ctrl-C while writing also ends with 130)
                    # measures nothing.
                    if code == 130 and first and b"partial" in err:
                        lat.append(((stopped - sent) * 1000, (time.perf_counter() - sent) * 1000))
                stops[name] = lat
    finally:
        shutil.rmtree(work, ignore_errors=True)

    wall = {n: statistics.median(w for w, _, _ in s) for n, s in samples.items()}
    cpu = {n: statistics.median(c for _, c, _ in s) for n, s in samples.items()}
    ref = "limitscan (reference)"
    what = tree if args.tree else f"{args.dirs} folders, {args.files} files (seed {args.seed})"
    print(f"\ntree: {what}; {cores} cores; {args.runs} runs each, "
          f"{'cold cache (dropped before each run)' if cold else 'warm cache'}, tools taking turns")
    print(f"{'tool':34} {'found':>7} {'wall s':>7} {'x ref':>6} {'cpu s':>7} {'x ref':>6} "
          f"{'min..max wall':>14} {'peak MiB':>9}")
    for name, _ in tools:
        ws = [w for w, _, _ in samples[name]]
        peak = max(m for _, _, m in samples[name])
        print(f"{name:34} {counts[name]:>7} {wall[name]:>7.3f} {wall[name] / wall[ref]:>6.2f} "
              f"{cpu[name]:>7.3f} {cpu[name] / cpu[ref]:>6.2f} "
              f"{min(ws):>6.2f}..{max(ws):<6.2f} {peak:>9.1f}")
    print("(fdfind reports folders with no entries at all; the reference, parwalk and "
          "quillet-scan report folders that hold nothing but empty folders)")
    if stops:
        print(f"\nCtrl-C to the scan's stop (the first row written) and to exit (the partial "
              f"list written whole), {args.stop_runs} interrupted runs each, milliseconds:")
        print(f"{'tool':34} {'stop median':>12} {'worst':>8} {'exit median':>12} {'worst':>8}")
        for name, lat in stops.items():
            if not lat:
                print(f"{name:34} no run was still scanning when interrupted")
                continue
            st = [a for a, _ in lat]
            ex = [b for _, b in lat]
            print(f"{name:34} {statistics.median(st):>12.1f} {max(st):>8.1f} "
                  f"{statistics.median(ex):>12.1f} {max(ex):>8.1f}")
    bad = [n for n, _ in tools if n.startswith("quillet-") and "MiB" not in n
           and counts[n] != counts[ref]]
    if bad:
        print("quillet-scan and the reference walker disagree on the count: " + ", ".join(bad),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
