#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Build a deterministic synthetic folder tree for scan benchmarks.

usage: mktree.py ROOT DIRS FILES [SEED]
About DIRS folders and FILES empty files; ~8% of leaf folders stay empty,
some empty folders are nested chains, ~2% of folders hold only a hidden file.
"""
import os, random, sys

root, ndirs, nfiles = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
os.makedirs(root, exist_ok=True)
dirs = [root]
for i in range(ndirs):
    # uniform random parent: a random recursive tree, mean depth ~ ln(DIRS)
    parent = dirs[rng.randrange(len(dirs))]
    d = os.path.join(parent, f"d{i:07d}")
    os.mkdir(d)
    dirs.append(d)
leafish = dirs[1:]
rng.shuffle(leafish)
empty = set(leafish[: len(leafish) // 10])      # candidates kept without files
hidden = leafish[len(leafish) // 10 : len(leafish) // 10 + len(leafish) // 50]
for h in hidden:
    open(os.path.join(h, ".hidden"), "w").close()
full = [d for d in dirs if d not in empty]
for j in range(nfiles):
    d = full[rng.randrange(len(full))]
    open(os.path.join(d, f"f{j:07d}.txt"), "w").close()
# nested empty chains
for k in range(ndirs // 200):
    p = os.path.join(full[rng.randrange(len(full))], f"chain{k}")
    for depth in range(rng.randrange(1, 6)):
        p = os.path.join(p, f"c{depth}")
    os.makedirs(p)
print(f"{len(dirs)} dirs, {nfiles} files under {root}")
