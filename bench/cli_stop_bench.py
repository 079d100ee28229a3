#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""quillet-cli delete of one row holding a large nested tree: Ctrl-C to exit, and a whole run.

  stop  runs `quillet-cli delete --yes` on the row, sends SIGINT a random 0-50 ms after the
        restore point is on disk (the removal has begun) and times the signal to the process's
        exit; beside it `find ROW -delete` interrupted 20-70 ms after its start. The folders
        that went are made again between runs.
  full  times whole deletes of the row (scan, point, removal), the tree made afresh each time.

usage: bench/cli_stop_bench.py stop|full [--build DIR] [--cli PATH] [--runs N] [--fanout A B C] [--dir D]
Not a test: CI does not run it. Say what `uptime` said beside every figure.
"""
import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def leaves(row, fanout):
    a, b, c = fanout
    for i in range(a):
        for j in range(b):
            for k in range(c):
                yield os.path.join(row, f"a{i:02}", f"b{j:02}", f"c{k:03}")


def make_tree(row, fanout):
    for leaf in leaves(row, fanout):
        os.makedirs(leaf, exist_ok=True)


def store_file(config):
    return os.path.join(config, "Corvana", "Brightwell V6", "Quillet", "Restore.ini")


def run_stop(cli, row, config, env):
    for name in ("Restore.ini", "Restore.facts"):
        path = os.path.join(os.path.dirname(store_file(config)), name)
        if os.path.exists(path):
            os.remove(path)
    proc = subprocess.Popen([cli, "delete", "--yes", row], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    point = store_file(config)
    while not os.path.exists(point):
        if proc.poll() is not None:
            raise SystemExit("quillet-cli ended before its point was written: " +
                             proc.stderr.read().decode())
        time.sleep(0.0005)
    time.sleep(random.uniform(0, 0.05))
    sent = time.monotonic()
    proc.send_signal(signal.SIGINT)
    proc.wait()
    took = (time.monotonic() - sent) * 1000
    err = proc.stderr.read().decode()
    if proc.returncode != 130:
        print(f"  exit {proc.returncode}: {err.strip()}", file=sys.stderr)
    return took


def run_find(row):
    proc = subprocess.Popen(["find", row, "-delete"], stderr=subprocess.DEVNULL)
    time.sleep(random.uniform(0.02, 0.07))
    sent = time.monotonic()
    proc.send_signal(signal.SIGINT)
    proc.wait()
    return (time.monotonic() - sent) * 1000


def show(name, values):
    print(f"{name:28} median {statistics.median(values):8.1f} ms   worst {max(values):8.1f} ms"
          f"   ({len(values)} runs)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["stop", "full"])
    parser.add_argument("--build", default="build")
    parser.add_argument("--cli", default=None, help="this quillet-cli instead of the build's")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--fanout", type=int, nargs=3, default=[20, 20, 550])
    parser.add_argument("--dir", default=None)
    args = parser.parse_args()
    cli = os.path.abspath(args.cli or os.path.join(args.build, "bin", "quillet-cli"))
    work = tempfile.mkdtemp(prefix="cli_stop_bench.", dir=args.dir)
    try:
        root = os.path.join(work, "tree")
        row = os.path.join(root, "row")
        config = os.path.join(work, "config")
        os.makedirs(config)
        env = dict(os.environ, XDG_CONFIG_HOME=config, HOME=work)
        a, b, c = args.fanout
        print(f"row of {1 + a + a * b + a * b * c} folders; uptime: "
              + subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
        if args.what == "stop":
            cli_ms, find_ms = [], []
            for _ in range(args.runs):
                make_tree(row, args.fanout)
                cli_ms.append(run_stop(cli, row, config, env))
                make_tree(row, args.fanout)
                find_ms.append(run_find(row))
            show("quillet-cli delete, Ctrl-C", cli_ms)
            show("find -delete, Ctrl-C", find_ms)
        else:
            took = []
            for _ in range(args.runs):
                make_tree(row, args.fanout)
                start = time.monotonic()
                done = subprocess.run([cli, "delete", "--yes", row], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                took.append((time.monotonic() - start) * 1000)
                if done.returncode != 0 or os.path.exists(row):
                    raise SystemExit(f"exit {done.returncode}: {done.stderr.decode()}")
            show("quillet-cli delete, whole", took)
        print("uptime: " + subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
