#!/usr/bin/env python3
"""watch_open.py FOLDER SECONDS

Prints "watching" once it watches FOLDER, then waits up to SECONDS for any
process to open FOLDER (as a walk that lists it does; a look at its
attributes does not open it). Exit status 0 when it was opened, 1 when not,
2 on usage errors. Linux's inotify, through the C library.
"""
import ctypes
import os
import select
import sys
import time

IN_OPEN = 0x20

if len(sys.argv) != 3:
    sys.stderr.write("usage: watch_open.py FOLDER SECONDS\n")
    sys.exit(2)
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init1(os.O_NONBLOCK)
if fd < 0 or libc.inotify_add_watch(fd, os.fsencode(sys.argv[1]), IN_OPEN) < 0:
    sys.stderr.write("watch_open.py: cannot watch %s: %s\n"
                     % (sys.argv[1], os.strerror(ctypes.get_errno())))
    sys.exit(2)
print("watching", flush=True)
deadline = time.monotonic() + float(sys.argv[2])
while (left := deadline - time.monotonic()) > 0:
    ready, _, _ = select.select([fd], [], [], left)
    if ready and os.read(fd, 4096):
        sys.exit(0)
sys.exit(1)
