#!/usr/bin/env python3
"""Makes the tree shapes of bench/compare_shapes.sh, each in its own folder
below ROOT, and writes ROOT/SHAPE/.complete when one is done:

  bushy       20 x 10 x 50 folders, 20 files in each leaf (200,000 files)
  huge_N      one folder of N files (huge_400000, huge_1000000)
  chain_N     a chain of N levels, each level holding the next, a side
              folder with one file, and one file (chain_5000, ...)
  flat_N      N folders of one file each below one folder (flat_1000000)

Every file is sparse (truncated to a size from 0 to 1 MiB), so that the
trees take inodes but no blocks. Deep chains are made relative to open
folders, so that no path length limit applies.

  make_shapes.py ROOT SHAPE...
"""
import os
import random
import sys

FOLDER = os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC
FILE = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC


def make_file(name, dir_fd, rng):
    fd = os.open(name, FILE, 0o644, dir_fd=dir_fd)
    size = rng.randrange(1 << 20)
    if size:
        os.ftruncate(fd, size)
    os.close(fd)


def bushy(top, rng):
    for g in range(20):
        for s in range(10):
            for leaf in range(50):
                folder = os.path.join(top, f"group {g}", f"sub {s}", f"leaf {leaf}")
                os.makedirs(folder)
                fd = os.open(folder, FOLDER)
                for i in range(20):
                    make_file(f"file {i}.dat", fd, rng)
                os.close(fd)


def huge(top, count, rng):
    fd = os.open(top, FOLDER)
    for i in range(count):
        make_file(f"file {i:07d}", fd, rng)
    os.close(fd)


def chain(top, levels, rng):
    fd = os.open(top, FOLDER)
    for _ in range(levels):
        os.mkdir("side", dir_fd=fd)
        side = os.open("side", FOLDER, dir_fd=fd)
        make_file("f", side, rng)
        os.close(side)
        make_file("g", fd, rng)
        os.mkdir("next", dir_fd=fd)
        below = os.open("next", FOLDER, dir_fd=fd)
        os.close(fd)
        fd = below
    os.close(fd)


def flat(top, count, rng):
    fd = os.open(top, FOLDER)
    for i in range(count):
        name = f"folder {i:07d}"
        os.mkdir(name, dir_fd=fd)
        sub = os.open(name, FOLDER, dir_fd=fd)
        make_file("f", sub, rng)
        os.close(sub)
    os.close(fd)


def main():
    root, shapes = sys.argv[1], sys.argv[2:]
    for shape in shapes:
        top = os.path.join(root, shape)
        if os.path.exists(os.path.join(top, ".complete")):
            continue
        print(f"making {top} (once)...", flush=True)
        if os.path.exists(top):
            os.system(f"rm -rf -- '{top}'")
        os.makedirs(top)
        rng = random.Random(20261216)
        kind, _, number = shape.partition("_")
        if kind == "bushy":
            bushy(top, rng)
        elif kind == "huge":
            huge(top, int(number), rng)
        elif kind == "chain":
            chain(top, int(number), rng)
        elif kind == "flat":
            flat(top, int(number), rng)
        else:
            sys.exit(f"unknown shape: {shape}")
        open(os.path.join(top, ".complete"), "w").close()


if __name__ == "__main__":
    main()
