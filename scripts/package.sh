#!/usr/bin/env bash
# Makes both packages into dist/:
#   folder-analyzer-VERSION-windows-x86_64.zip  the Windows program with its
#       Tcl/Tk DLLs and script libraries (cross-built with MinGW-w64 against
#       the Tcl/Tk of scripts/build-tcltk-windows.sh, cached after one build)
#   folder-analyzer_VERSION_amd64.deb  the Debian package (bin/, a desktop
#       entry and an icon; depends on Debian's Tcl/Tk)
# Builds in build-package/ and build-windows/. Prints the path of each.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dist="$root/dist"
mkdir -p "$dist"

"$root/scripts/setup.sh" dpkg-dev g++-mingw-w64-x86-64
tcltk_prefix=$("$root/scripts/build-tcltk-windows.sh")

cd "$root"
cmake --preset package >/dev/null
cmake --build --preset package
(cd "$root/build-package" && cpack -G DEB -B "$dist" >/dev/null)

cmake --preset windows -DTCLTK_WINDOWS_PREFIX="$tcltk_prefix" >/dev/null
cmake --build --preset windows-program
(cd "$root/build-windows" && cpack -G ZIP -B "$dist" >/dev/null)

rm -rf "$dist/_CPack_Packages"
ls -1 "$dist"/folder-analyzer*_amd64.deb "$dist"/folder-analyzer-*-windows-x86_64.zip
