#!/usr/bin/env bash
# make-msi.sh PROGRAM_FOLDER VERSION OUTPUT.msi
# Builds the per-user installer (folder-analyzer.wxs) of the Windows program
# from PROGRAM_FOLDER, the folder the zip unpacks to, with Debian's wixl:
# wixl-heat lists every file of the folder as a component, wixl compiles
# both into OUTPUT.msi. VERSION is the product version (three numbers);
# an installer of a higher version replaces an installed lower one.
set -euo pipefail

folder=$(cd "$1" && pwd)
version=$2
output=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $output in /*) ;; *) output="$PWD/$output" ;; esac

# wixl takes source files by paths relative to the .wxs files, so both
# sources and links to the inputs sit in one scratch folder.
cp "$here/folder-analyzer.wxs" "$work/"
ln -s "$folder" "$work/program"
ln -s "$root/packaging/icons/folder-analyzer.ico" "$work/folder-analyzer.ico"
cd "$work"
find program/ -type f | LC_ALL=C sort |
  wixl-heat --prefix program/ --directory-ref INSTALLDIR --component-group ProgramFiles \
    --var var.ProgramFolder --win64 >files.wxs
wixl --arch x64 --output "$output" \
  --define ProgramFolder=program --define Version="$version" --define Win64=yes \
  --define ProductName="Folder and Subfolder Analyzer" \
  --define Publisher="Folder Analyzer authors" \
  --define IconFile=folder-analyzer.ico \
  folder-analyzer.wxs files.wxs
