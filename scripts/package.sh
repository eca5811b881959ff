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

native="$root/build-package"
cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DANALYZER_BUILD_BENCH=OFF -DANALYZER_WERROR=ON >/dev/null
cmake --build "$native" --target folder_analyzer
(cd "$native" && cpack -G DEB -B "$dist" >/dev/null)

windows="$root/build-windows"
cmake -S "$root" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DTCLTK_WINDOWS_PREFIX="$tcltk_prefix" \
  -DANALYZER_BUILD_BENCH=OFF -DANALYZER_WERROR=ON >/dev/null
cmake --build "$windows" --target folder_analyzer
(cd "$windows" && cpack -G ZIP -B "$dist" >/dev/null)

rm -rf "$dist/_CPack_Packages"
ls -1 "$dist"/folder-analyzer*_amd64.deb "$dist"/folder-analyzer-*-windows-x86_64.zip
