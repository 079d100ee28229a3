#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Many short quillet-scan runs on a slow FUSE share, with the CPU watched: finds a run that spins.

Mounts the share of bench/share_bench.py (quillet_sharefs, every getattr, opendir and readdir
waiting --delay-us), then runs quillet-scan on it --runs times, cycling through --threads, while
--load busy processes compete for the processors. Each run's wall time and CPU (user + system,
from wait4) are recorded; a run whose wall or CPU exceeds --factor times the median of the runs
at its reader count so far (once --warmup of them are in) is an outlier. While a run is one, it
is caught in the act: the CPU of each of its threads over half a second (/proc/PID/task), the
call each waits in, and every thread's stack (gdb, when there) go to --out.

  --sigint      sends SIGINT at a random moment of each run (up to its median wall time); the
                time from the signal to the end of the process is then what must stay short
                (an outlier past --stop-limit-ms).
  --nofile N    runs the scan with a limit of N open files (few readers, no folders kept open).
  --roots N     scans the share's first N top folders as N roots instead of the share.

Exit status 1 when any run was an outlier, failed, or listed a different number of folders.

usage: bench/share_stress.py [--build DIR] [--runs N] [--threads LIST] [--delay-us D]
                             [--fanout F] [--depth L] [--load K] [--sigint] [--nofile N]
                             [--roots N] [--factor X] [--where DIR] [--out DIR]
Not a test: CI does not run it. Run as root (or where FUSE mounts are allowed).
"""
import argparse
import os
import random
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from share_bench import mount, thread_args, unmount  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def busy_processes(count):
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]


def thread_ticks(pid):
    """{tid: (name, state, user + system ticks)} of every thread of pid."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        out[tid] = (name, fields[0], int(fields[11]) + int(fields[12]))
    return out


def read_small(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError as e:
        return f"({e.strerror})"


def catch(pid, out, label):
    """Where a run that is an outlier spends its time, while it still runs."""
    before = thread_ticks(pid)
    time.sleep(0.5)
    after = thread_ticks(pid)
    burning = sorted(((after[t][2] - before[t][2], t) for t in after if t in before),
                     reverse=True)
    lines = [f"{label}: pid {pid}, CPU of its threads over 0.5 s (ticks of 1/{TICKS} s)"]
    for ticks, tid in burning[:8]:
        name, state, _ = after[tid]
        lines.append(f"  tid {tid} {name:<16} state {state} ticks {ticks:3d} "
                     f"wchan {read_small(f'/proc/{pid}/task/{tid}/wchan')} "
                     f"syscall {read_small(f'/proc/{pid}/task/{tid}/syscall').split(' ')[0]}")
    busy = sum(t for t, _ in burning)
    lines.append(f"  all threads: {busy} ticks in 0.5 s ({len(after)} threads)")
    report = os.path.join(out, f"{label}.txt")
    with open(report, "w") as f:
        f.write("\n".join(lines) + "\n")
        if shutil.which("gdb"):
            f.flush()
            subprocess.run(["gdb", "-batch", "-p", str(pid), "-ex", "thread apply all bt"],
                           stdout=f, stderr=subprocess.STDOUT, timeout=120)
    print("\n".join(lines))
    print(f"  stacks in {report}")


def run_once(command, nofile, sigint_after, watch, out, label):
    """(wall s, cpu s, exit code, rows, signal-to-exit s or None, caught)."""
    def limit():
        # As from a terminal: a shell's background job would start the tool with SIGINT ignored.
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        if nofile:
            resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))

    start = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            preexec_fn=limit)
    rows = [0]

    def count():
        for _ in proc.stdout:
            rows[0] += 1

    reader = threading.Thread(target=count)
    reader.start()
    signalled = None
    caught = False
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        now = time.monotonic()
        if pid:
            break
        if sigint_after is not None and signalled is None and now - start >= sigint_after:
            proc.send_signal(signal.SIGINT)
            signalled = now
        if not caught and watch(now - start, proc.pid, signalled):
            catch(proc.pid, out, label)
            caught = True
        time.sleep(0.01)
    proc.returncode = os.waitstatus_to_exitcode(status)
    reader.join()
    wall = now - start
    return (wall, usage.ru_utime + usage.ru_stime, proc.returncode, rows[0],
            None if signalled is None else now - signalled, caught)


def proc_cpu(pid):
    ticks = thread_ticks(pid)
    return sum(t for _, _, t in ticks.values()) / TICKS


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default="build")
    p.add_argument("--runs", type=int, default=100)
    p.add_argument("--threads", default="default")
    p.add_argument("--delay-us", type=int, default=200)
    p.add_argument("--fanout", type=int, default=50)
    p.add_argument("--depth", type=int, default=2)
    p.add_argument("--load", type=int, default=0)
    p.add_argument("--sigint", action="store_true")
    p.add_argument("--nofile", type=int, default=0)
    p.add_argument("--roots", type=int, default=0)
    p.add_argument("--factor", type=float, default=3.0)
    p.add_argument("--warmup", type=int, default=5)
    p.add_argument("--stop-limit-ms", type=float, default=500)
    p.add_argument("--timeout", type=float, default=600)
    p.add_argument("--where", default=os.path.expanduser("~"))
    p.add_argument("--out", default=None)
    args = p.parse_args()
    scan = os.path.join(args.build, "bin", "quillet-scan")
    sharefs = os.path.join(args.build, "bin", "quillet_sharefs")
    out = args.out or tempfile.mkdtemp(prefix="share-stress-", dir=args.where)
    os.makedirs(out, exist_ok=True)
    counts = args.threads.split(",")
    walls = {t: [] for t in counts}
    cpus = {t: [] for t in counts}
    outliers, failures = [], []
    expected_rows = None
    print("uptime:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    load = busy_processes(args.load)
    with tempfile.TemporaryDirectory(dir=args.where) as top:
        folder = os.path.join(top, "share")
        os.mkdir(folder)
        share = mount(sharefs, folder, ["--fanout", str(args.fanout), "--depth",
                                        str(args.depth), "--delay-us", str(args.delay_us),
                                        "-o", "entry_timeout=0,attr_timeout=0"])
        roots = [os.path.join(folder, f"d{i}") + "/" for i in range(args.roots)] or [folder + "/"]
        try:
            for run in range(args.runs):
                t = counts[run % len(counts)]
                seen_w, seen_c = walls[t], cpus[t]
                ready = len(seen_w) >= args.warmup
                mw = statistics.median(seen_w) if ready else None
                mc = statistics.median(seen_c) if ready else None
                # Not before the tool can take the signal: one that comes while it starts is
                # lost on its way through exec.
                sigint_after = random.uniform(0.05, max(0.05, mw)) if args.sigint and ready \
                    else None

                def watch(elapsed, pid, signalled):
                    if elapsed > args.timeout:
                        os.kill(pid, signal.SIGKILL)
                        return False
                    if signalled is not None:
                        return time.monotonic() - signalled > args.stop_limit_ms / 1000
                    if not ready or elapsed < 0.2:
                        return False
                    return elapsed > args.factor * mw or proc_cpu(pid) > args.factor * mc

                label = f"run{run:04d}-threads-{t}"
                wall, cpu, code, rows, stop, caught = run_once(
                    [scan, "--raw"] + thread_args(t) + roots, args.nofile,
                    sigint_after, watch, out, label)
                if code in (0, 3):
                    stop = None  # it ended before the signal, or the signal was lost
                if stop is None and code in (0, 3):
                    if expected_rows is None:
                        expected_rows = rows
                    elif rows != expected_rows:
                        failures.append(f"{label}: {rows} rows, not {expected_rows}")
                    seen_w.append(wall)
                    seen_c.append(cpu)
                elif stop is None or code not in (0, 3, 130):
                    failures.append(f"{label}: exit {code}")
                note = ""
                if ready and stop is None and (wall > args.factor * mw or cpu > args.factor * mc):
                    note = " OUTLIER"
                if stop is not None and stop * 1000 > args.stop_limit_ms:
                    note = " SLOW STOP"
                if note or caught:
                    outliers.append(f"{label}: wall {wall:.2f} s cpu {cpu:.2f} s{note}")
                stop_text = "" if stop is None else f" stop {stop * 1000:7.1f} ms"
                print(f"{label}: wall {wall:7.2f} s cpu {cpu:7.2f} s exit {code:3d} "
                      f"rows {rows}{stop_text}{note}", flush=True)
        finally:
            unmount(share, folder)
            for busy in load:
                busy.kill()
                busy.wait()
    print("uptime:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    for t in counts:
        if walls[t]:
            print(f"threads {t:>7}: {len(walls[t])} whole runs, wall median "
                  f"{statistics.median(walls[t]):.2f} s worst {max(walls[t]):.2f} s, cpu median "
                  f"{statistics.median(cpus[t]):.2f} s worst {max(cpus[t]):.2f} s")
    for line in outliers + failures:
        print(line)
    if not (outliers or failures):
        shutil.rmtree(out, ignore_errors=True)
    return 1 if outliers or failures else 0


if __name__ == "__main__":
    sys.exit(main())
