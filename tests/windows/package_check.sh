#!/usr/bin/env bash
# package_check.sh DIST_FOLDER
# Checks the two packages scripts/package.sh made, on a private X server:
#   the Windows zip: its size; unpacked into a folder whose name has a space,
#     its program started under wine from another, empty working folder
#     shows its window, ends on a close request and writes its settings file
#     in that working folder;
#   the .deb: it depends on Debian's Tk; unpacked into a scratch root it holds
#     the program in usr/bin, a desktop entry naming it and an icon, and the
#     program shows its window there and ends on a close request.
set -euo pipefail

dist=$(readlink -f "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ -z ${DISPLAY:-} ]]; then
  exec "$here/../../scripts/with-display.sh" "$0" "$@"
fi
# shellcheck source=../support/run_and_close.sh
source "$here/../support/run_and_close.sh"
# shellcheck source=wine_support.sh
source "$here/wine_support.sh"
enter_empty_folder
top=$work
trap 'stop_wine; rm -rf "$top"' EXIT

zip=$(ls "$dist"/folder-analyzer-*-windows-x86_64.zip)
deb=$(ls "$dist"/folder-analyzer_*_amd64.deb)
build_x_close_window "$top"

echo "-- Windows zip: $(basename "$zip"), $(stat -c %s "$zip") bytes"
mkdir "$top/unpacked here"
(cd "$top/unpacked here" && unzip -q "$zip")
program=$(ls "$top/unpacked here"/*/folder_analyzer.exe)
folder=$(dirname "$program")
for part in tcl86.dll tk86.dll zlib1.dll lib/tcl8.6/init.tcl lib/tk8.6/tk.tcl; do
  [[ -e $folder/$part ]] || fail "the zip has no $part beside the program"
done
echo "unpacked: $(du -sb "$folder" | cut -f1) bytes in $(find "$folder" -type f | wc -l) files"
prepare_wine
mkdir "$top/elsewhere" && cd "$top/elsewhere"
run_under_wine "$program"
[[ -s gui_settings.json ]] || fail "no settings file in the working folder after the close"
[[ ! -e $folder/gui_settings.json ]] || fail "settings file written beside the program"
stop_wine

echo "-- Debian package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libtk8.6* ]] || fail "Depends does not name libtk8.6: $depends"
scratch="$top/root"
dpkg-deb -x "$deb" "$scratch"
[[ -x $scratch/usr/bin/folder_analyzer ]] || fail "no usr/bin/folder_analyzer"
entry="$scratch/usr/share/applications/folder-analyzer.desktop"
grep -qx 'Exec=folder_analyzer' "$entry" || fail "the desktop entry does not start folder_analyzer"
icon=$(sed -n 's/^Icon=//p' "$entry")
ls "$scratch/usr/share/icons/hicolor/"*/apps/"$icon".* >/dev/null || fail "no icon named $icon"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
mkdir "$top/deb-run" && cd "$top/deb-run"
run_and_close "$scratch/usr/bin/folder_analyzer" "$x_close_window"
[[ -s gui_settings.json ]] || fail "no settings file after the close"
echo "packages checked"
