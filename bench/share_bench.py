#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""quillet-scan on a FUSE share: a stop on a folder that never answers, and a slow share.

Uses the FUSE file system of folders that the test tree builds (quillet_sharefs, libfuse3) and
the quillet-scan of the same build folder.

  stop  mounts a share whose folder "stuck" never answers, runs quillet-scan on it at each
        reader count, sends SIGINT once a reader is inside that folder, and times the signal
        to the end of the tool's output (its rows, "partial", standard output and error
        closed). The process itself lingers until the share answers (the kernel keeps a thread
        waiting on FUSE), so its exit is not what is timed.
  slow  mounts a share that waits --delay-us in every getattr, opendir and readdir, of
        --fanout F folders per folder --depth L deep, and times whole scans.

        Beside it, the same share with parwalk -s (shared/bench/parwalk.c, built here with cc)
        at each reader count and fdfind (package fd-find) when they are there.

usage: bench/share_bench.py stop|slow [--build DIR] [--runs N] [--threads LIST]
                            [--delay-us D] [--fanout F] [--depth L]
Not a test: CI does not run it. Run as root (or where FUSE mounts are allowed).
"""
import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import tempfile
import time


def mount(sharefs, folder, extra):
    proc = subprocess.Popen([sharefs, folder, "-o", "max_threads=256"] + extra,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    parent = os.stat(os.path.dirname(folder)).st_dev
    for _ in range(3000):
        if os.stat(folder).st_dev != parent:
            return proc
        if proc.poll() is not None:
            raise SystemExit("cannot mount: " + proc.stderr.read().decode())
        time.sleep(0.01)
    raise SystemExit("the share never came up")


def unmount(proc, folder):
    proc.kill()
    proc.wait()
    subprocess.run(["umount", "-l", folder], stderr=subprocess.DEVNULL)


def wait_entered(proc):
    while True:
        line = proc.stdout.readline()
        if not line:
            raise SystemExit("the share ended")
        if line.startswith(b"entered"):
            return


def read_to_end(fds, limit):
    end = time.monotonic() + limit
    open_fds = list(fds)
    while open_fds and time.monotonic() < end:
        ready, _, _ = select.select(open_fds, [], [], 0.05)
        for fd in ready:
            if not os.read(fd, 65536):
                open_fds.remove(fd)
    return not open_fds


def thread_args(t):
    return [] if t == "default" else ["--threads", t]


def stop_bench(args, scan, sharefs):
    for t in args.threads.split(","):
        times = []
        for _ in range(args.runs):
            with tempfile.TemporaryDirectory(dir=args.where) as top:
                folder = os.path.join(top, "share")
                os.mkdir(folder)
                share = mount(sharefs, folder, ["--empties", "10", "--stuck", "--fanout", "3",
                                                "--depth", "2"])
                tool = subprocess.Popen([scan, "--raw"] + thread_args(t) + [folder + "/"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                wait_entered(share)
                start = time.monotonic()
                tool.send_signal(signal.SIGINT)
                ended = read_to_end([tool.stdout.fileno(), tool.stderr.fileno()], 60)
                took = (time.monotonic() - start) * 1000
                unmount(share, folder)
                code = tool.wait()
                times.append(took if ended and code == 130 else float("inf"))
        print(f"stop  threads {t:>7}: median {statistics.median(times):7.1f} ms, "
              f"worst {max(times):7.1f} ms over {len(times)} runs")


def build_parwalk(where):
    shared = os.environ.get("QUILLET_SHARED",
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                         "shared"))
    source = os.path.join(shared, "bench", "parwalk.c")
    binary = os.path.join(where, "parwalk")
    if not os.path.exists(source):
        print(f"no parwalk: {source} is not there (QUILLET_SHARED names its folder)")
        return None
    subprocess.run(["cc", "-O2", "-o", binary, source, "-lpthread"], check=True)
    return binary


def slow_bench(args, scan, sharefs):
    with tempfile.TemporaryDirectory(dir=args.where) as top:
        folder = os.path.join(top, "share")
        os.mkdir(folder)
        share = mount(sharefs, folder, ["--fanout", str(args.fanout), "--depth",
                                        str(args.depth), "--delay-us", str(args.delay_us),
                                        "-o", "entry_timeout=0,attr_timeout=0"])
        try:
            commands = [(f"quillet-scan {t}", [scan, "--raw"] + thread_args(t) + [folder + "/"])
                        for t in args.threads.split(",")]
            parwalk = build_parwalk(top)
            if parwalk:
                commands += [(f"parwalk -s {t}", [parwalk, "-s", t, folder])
                             for t in args.threads.split(",") if t != "default"]
            fdfind = shutil.which("fdfind")
            if fdfind:
                commands.append(("fdfind", [fdfind, "-u", "-t", "e", "-t", "d", ".", folder]))
            for name, command in commands:
                walls, cpus = [], []
                for _ in range(args.runs):
                    before = os.times()
                    start = time.monotonic()
                    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
                    walls.append(time.monotonic() - start)
                    after = os.times()
                    cpus.append(after.children_user - before.children_user +
                                after.children_system - before.children_system)
                print(f"slow  {name:>20}: wall {statistics.median(walls):7.2f} s, "
                      f"cpu {statistics.median(cpus):7.2f} s (median of {len(walls)})")
        finally:
            unmount(share, folder)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["stop", "slow"])
    p.add_argument("--build", default="build")
    p.add_argument("--runs", type=int, default=10)
    p.add_argument("--threads", default="1,2,8,default")
    p.add_argument("--delay-us", type=int, default=200)
    p.add_argument("--fanout", type=int, default=141)
    p.add_argument("--depth", type=int, default=2)
    p.add_argument("--where", default=os.path.expanduser("~"))
    args = p.parse_args()
    scan = os.path.join(args.build, "bin", "quillet-scan")
    sharefs = os.path.join(args.build, "bin", "quillet_sharefs")
    print("uptime:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    (stop_bench if args.mode == "stop" else slow_bench)(args, scan, sharefs)
    print("uptime:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())


if __name__ == "__main__":
    main()
