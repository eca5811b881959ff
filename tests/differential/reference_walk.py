#!/usr/bin/env python3
"""Independent reference for the folder scan, written with os.scandir.

Prints one record per folder that directly holds files, in walk order, in the
scan tool's --rows form: file_count TAB total_size TAB path NUL. Folders are
opened relative to their parent's descriptor, so depth is no limit.
"""
import os
import stat
import sys


def walk(top: bytes, out) -> None:
    # Each stack item: (path text, descriptor of the parent or None, name).
    stack = [(top, None, top)]
    while stack:
        path, parent_fd, name = stack.pop()
        try:
            # The top folder may itself be a link; links below it are never
            # followed.
            flags = os.O_RDONLY | os.O_DIRECTORY
            if parent_fd is not None:
                flags |= os.O_NOFOLLOW
            fd = os.open(name, flags, dir_fd=parent_fd)
        except OSError:
            if parent_fd is not None:
                os.close(parent_fd)
            continue
        try:
            with os.scandir(fd) as listing:
                entries = list(listing)
        except OSError:
            entries = None
        if entries is None:
            os.close(fd)
            if parent_fd is not None:
                os.close(parent_fd)
            continue
        files = 0
        size = 0
        subfolders = []
        for entry in entries:
            try:
                is_dir = entry.is_dir(follow_symlinks=True)
            except OSError:
                is_dir = False
            if is_dir:
                if not entry.is_symlink():
                    subfolders.append(entry.name)
                continue
            files += 1
            try:
                info = os.stat(entry.name, dir_fd=fd, follow_symlinks=True)
                size += info.st_size
            except OSError:
                pass
        if files:
            out.write(b"%d\t%d\t%s\0" % (files, size, path))
        separator = b"" if path.endswith(b"/") else b"/"
        # Pushed in reverse so the first listed subfolder is walked first;
        # each child gets its own duplicate of this folder's descriptor.
        for sub in reversed(subfolders):
            stack.append((path + separator + os.fsencode(sub), os.dup(fd), sub))
        os.close(fd)
        if parent_fd is not None:
            os.close(parent_fd)


if __name__ == "__main__":
    walk(os.fsencode(sys.argv[1]), sys.stdout.buffer)
