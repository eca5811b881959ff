#!/usr/bin/env bash
# Draws the program's icon files from packaging/folder-analyzer.svg, with
# Debian's rsvg-convert (librsvg2-bin) and icotool (icoutils):
#   packaging/icons/folder-analyzer-N.png  for N = 16 24 32 48 64 256: the
#       Debian package's hicolor icons, and the window's own icon on Linux
#   packaging/icons/folder-analyzer.ico    all six sizes in one file (256 as
#       a PNG entry, the others as bitmaps), the Windows program's icon
#   packaging/windows/wizard-D.bmp  for D = 96 120 144 192: the bitmap of
#       the setup program's welcome and finish pages for a screen of D dpi,
#       at the size the pages give it there (164 x 314 pixels at 96 dpi,
#       scaled), so that it is shown pixel for pixel: the icon on a dark
#       panel (ImageMagick composes it)
# The results are committed, so a build needs neither tool; run this again
# after a change to the SVG and commit what it writes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" librsvg2-bin icoutils imagemagick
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

# The panel's size and the icon's at each resolution, from those at 96 dpi:
# 164 x 314, the icon 112 pixels wide with its top 64 pixels down.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for dpi in 96 120 144 192; do
  scaled() { echo $((($1 * dpi + 48) / 96)); }
  rsvg-convert --width "$(scaled 112)" --height "$(scaled 112)" --output "$scratch/icon.png" "$svg"
  convert -size "$(scaled 164)x$(scaled 314)" gradient:'#35506b-#1b2838' \
    "$scratch/icon.png" -gravity north -geometry "+0+$(scaled 64)" -composite \
    -type TrueColor "BMP3:$root/packaging/windows/wizard-$dpi.bmp"
done
ls -l "$root"/packaging/windows/wizard-*.bmp
