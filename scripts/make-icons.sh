#!/usr/bin/env bash
# Draws the program's icon files from packaging/folder-analyzer.svg, with
# Debian's rsvg-convert (librsvg2-bin) and icotool (icoutils):
#   packaging/icons/folder-analyzer-N.png  for N = 16 24 32 48 64 256: the
#       Debian package's hicolor icons, and the window's own icon on Linux
#   packaging/icons/folder-analyzer.ico    all six sizes in one file (256 as
#       a PNG entry, the others as bitmaps), the Windows program's icon
# The results are committed, so a build needs neither tool; run this again
# after a change to the SVG and commit what it writes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" librsvg2-bin icoutils
svg="$root/packaging/folder-analyzer.svg"
out="$root/packaging/icons"
mkdir -p "$out"
sizes=(16 24 32 48 64 256)
bitmaps=()
for size in "${sizes[@]}"; do
  rsvg-convert --width "$size" --height "$size" --output "$out/folder-analyzer-$size.png" "$svg"
  [[ $size -eq 256 ]] || bitmaps+=("$out/folder-analyzer-$size.png")
done
icotool --create --output "$out/folder-analyzer.ico" "${bitmaps[@]}" \
  --raw="$out/folder-analyzer-256.png"
ls -l "$out"
