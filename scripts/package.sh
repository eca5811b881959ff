#!/usr/bin/env bash
# Makes the packages into dist/:
#   folder-analyzer-VERSION-windows-x86_64.zip  the Windows program with its
#       Tcl/Tk DLLs and script libraries (cross-built with MinGW-w64 against
#       the Tcl/Tk of scripts/build-tcltk-windows.sh, cached after one build),
#       LICENSE and THIRD-PARTY-NOTICES.txt
#   folder-analyzer-VERSION-windows-x86_64.msi  the same files as a per-user
#       installer for silent and managed installs (packaging/windows/make-msi.sh,
#       Debian's wixl)
#   folder-analyzer-VERSION-windows-x86_64-setup.exe  the same files as a
#       per-user setup program with pages a person sees
#       (packaging/windows/make-setup.sh, Debian's makensis)
#   folder-analyzer_VERSION-1_amd64.deb  the Debian package (bin/, a desktop
#       entry, the icon, a manual page, copyright and changelog; depends on
#       Debian's Tcl/Tk)
#   SHA256SUMS  the SHA-256 sums of those four
# Builds in build-package/ and build-windows/. Prints the path of each.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dist="$root/dist"
mkdir -p "$dist"

"$root/scripts/setup.sh" dpkg-dev g++-mingw-w64-x86-64 unzip wixl msitools nsis python3
tcltk_prefix=$("$root/scripts/build-tcltk-windows.sh")

cd "$root"
cmake --preset package >/dev/null
cmake --build --preset package
(cd "$root/build-package" && cpack -G DEB -B "$dist" >/dev/null)

cmake --preset windows -DTCLTK_WINDOWS_PREFIX="$tcltk_prefix" >/dev/null
cmake --build --preset windows-program
(cd "$root/build-windows" && cpack -G ZIP -B "$dist" >/dev/null)
rm -rf "$dist/_CPack_Packages"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-windows/CMakeCache.txt")
name="folder-analyzer-$version-windows-x86_64"
deb=$(cd "$dist" && ls folder-analyzer_"$version"-*_amd64.deb)
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
unzip -q "$dist/$name.zip" -d "$staging"
"$root/packaging/windows/make-msi.sh" "$staging/$name" "$version" "$dist/$name.msi"
"$root/packaging/windows/make-setup.sh" "$staging/$name" "$version" "$dist/$name-setup.exe"

(cd "$dist" && sha256sum "$name.zip" "$name.msi" "$name-setup.exe" "$deb" >SHA256SUMS)
ls -1 "$dist/$deb" "$dist/$name.zip" "$dist/$name.msi" "$dist/$name-setup.exe" "$dist/SHA256SUMS"
