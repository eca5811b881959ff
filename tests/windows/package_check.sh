#!/usr/bin/env bash
# package_check.sh DIST_FOLDER [WINDOWS_BUILD_BIN]
# Checks the packages scripts/package.sh made, on a private X server:
#   the Windows zip: its size; it holds LICENSE and the third-party notices,
#     stripped DLLs and no time-zone data; its DLLs and lib/ are those of
#     WINDOWS_BUILD_BIN (where the smoke test ran), when given; unpacked into
#     a folder whose name has a space, its program started under wine from
#     another, empty working folder shows its window, ends on a close request
#     and writes its settings file in that working folder;
#   the .deb: no lintian errors; it depends on Debian's Tk; unpacked into a
#     scratch root it holds the program in usr/bin, a desktop entry naming
#     it, the icon, a manual page, the copyright file and the changelog; the
#     program's window has the class the desktop entry names and an icon,
#     and the menu entry's command starts it in
#     ${XDG_CONFIG_HOME:-~/.config}/folder-analyzer, made on the first start;
#   the setup program: a Windows executable (setup_test.sh installs it);
#   SHA256SUMS matches the four packages.
set -euo pipefail

dist=$(readlink -f "$1")
build_bin=${2:+$(readlink -f "$2")}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine_support.sh
source "$here/wine_support.sh"
run_on_a_display "$0" "$@"
enter_wine_scratch

zip=$(ls "$dist"/folder-analyzer-*-windows-x86_64.zip)
deb=$(ls "$dist"/folder-analyzer_*_amd64.deb)
build_x_close_window "$top"

echo "-- Windows zip: $(basename "$zip"), $(stat -c %s "$zip") bytes"
mkdir "$top/unpacked here"
(cd "$top/unpacked here" && unzip -q "$zip")
program=$(ls "$top/unpacked here"/*/folder_analyzer.exe)
folder=$(dirname "$program")
for part in tcl86.dll tk86.dll zlib1.dll lib/tcl8.6/init.tcl lib/tk8.6/tk.tcl \
  lib/tcl8.6/encoding/cp1252.enc lib/tk8.6/msgs/de.msg LICENSE THIRD-PARTY-NOTICES.txt; do
  [[ -e $folder/$part ]] || fail "the zip has no $part beside the program"
done
for part in lib/tcl8.6/tzdata lib/tcl8.6/msgs lib/tk8.6/demos; do
  [[ ! -e $folder/$part ]] || fail "the zip holds $part, which the program never reads"
done
for dll in "$folder"/*.dll; do
  ! x86_64-w64-mingw32-objdump -h "$dll" | grep -q ' \.debug_' || fail "$(basename "$dll") is not stripped"
done
grep -q '^Tcl 8.6$' "$folder/THIRD-PARTY-NOTICES.txt" || fail "the notices lack Tcl's licence"
if [[ -n $build_bin ]]; then
  for part in tcl86.dll tk86.dll zlib1.dll lib; do
    diff -r "$build_bin/$part" "$folder/$part" >/dev/null ||
      fail "the zip's $part differs from the tested build's"
  done
fi
echo "unpacked: $(du -sb "$folder" | cut -f1) bytes in $(find "$folder" -type f | wc -l) files"
prepare_wine
mkdir "$top/elsewhere" && cd "$top/elsewhere"
run_under_wine "$program"
[[ -s gui_settings.json ]] || fail "no settings file in the working folder after the close"
[[ ! -e $folder/gui_settings.json ]] || fail "settings file written beside the program"
stop_wine

echo "-- Debian package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
# lintian's exit status counts its errors only; the warnings are shown.
lintian --no-tag-display-limit "$deb" 2>/dev/null | tee lintian.txt
! grep -q '^E: ' lintian.txt || fail "lintian reports errors"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libtk8.6* ]] || fail "Depends does not name libtk8.6: $depends"
scratch="$top/root"
dpkg-deb -x "$deb" "$scratch"
[[ -x $scratch/usr/bin/folder_analyzer ]] || fail "no usr/bin/folder_analyzer"
entry="$scratch/usr/share/applications/folder-analyzer.desktop"
icon=$(sed -n 's/^Icon=//p' "$entry")
ls "$scratch/usr/share/icons/hicolor/"*/apps/"$icon".* >/dev/null || fail "no icon named $icon"
desktop-file-validate "$entry"
doc="$scratch/usr/share/doc/folder-analyzer"
for part in "$doc/copyright" "$doc/changelog.Debian.gz" "$scratch/usr/share/man/man1/folder_analyzer.1.gz"; do
  [[ -s $part ]] || fail "no ${part#"$scratch"}"
done
head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
man -l "$scratch/usr/share/man/man1/folder_analyzer.1.gz" 2>/dev/null | grep -q 'gui_settings.json' ||
  fail "the manual page does not read"

# The menu entry's command, unescaped as a desktop would (the desktop-entry
# quoting inside its double quotes is the shell's), with the unpacked
# program first on the PATH. Its %f is the folder a file manager passes: the
# script's arguments (none from the menu).
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
command=$(sed -n 's/^Exec=//p' "$entry" | sed 's/\\\\/\\/g')
[[ $command == *folder_analyzer* ]] || fail "the desktop entry does not start folder_analyzer: $command"
[[ $command == *' %f' ]] || fail "the desktop entry does not pass the folder (%f): $command"
grep -qx 'MimeType=inode/directory;' "$entry" || fail "the desktop entry is not offered on folders"
printf '#!/bin/sh\nPATH="%s:$PATH" exec %s "$@"\n' "$scratch/usr/bin" "${command% %f}" >"$top/menu-entry"
chmod +x "$top/menu-entry"
# A closer for run_and_close that looks at the window's class and icon first.
check_identity_then_close() {
  local id _
  id=$(wait_for_window "$1" "$2") || return 1
  xprop -id "$id" WM_CLASS | grep -q "\"$wm_class\"\$" ||
    fail "the window's class is not StartupWMClass=$wm_class: $(xprop -id "$id" WM_CLASS)"
  local icons=""
  for _ in $(seq 100); do
    icons=$(xprop -id "$id" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ') || true
    [[ -n $icons ]] && break
    sleep 0.1
  done
  [[ $icons == *"Icon (48 x 48)"* ]] || fail "the window has no 48-pixel icon: $icons"
  echo "window class: $(xprop -id "$id" WM_CLASS); icons: $icons"
  "$x_close_window" "$@"
}
mkdir -p "$top/home" "$top/elsewhere-deb" && cd "$top/elsewhere-deb"
HOME="$top/home" XDG_CONFIG_HOME="" run_and_close "$top/menu-entry" check_identity_then_close
[[ -s $top/home/.config/folder-analyzer/gui_settings.json ]] ||
  fail "the menu entry did not keep the settings in ~/.config/folder-analyzer"
[[ ! -e gui_settings.json && ! -e $top/home/gui_settings.json ]] || fail "settings written elsewhere too"
HOME="$top/home" XDG_CONFIG_HOME="$top/my config" run_and_close "$top/menu-entry" "$x_close_window"
[[ -s "$top/my config/folder-analyzer/gui_settings.json" ]] ||
  fail "the menu entry did not keep the settings in \$XDG_CONFIG_HOME/folder-analyzer"
# Opened on a folder from a file manager: the window walks it, the settings
# still in the settings folder.
mkdir -p "$top/a folder \$x"
printf '123' >"$top/a folder \$x/a"
printf '#!/bin/sh\nexec %q %q\n' "$top/menu-entry" "$top/a folder \$x" >"$top/menu-entry-on-folder"
chmod +x "$top/menu-entry-on-folder"
check_walk_then_close() {
  wait_for_window "$1" "$2" >/dev/null || return 1
  wait_for_answer '.total_file_count_label cget -text' 'Total file count: 1'
  "$x_close_window" "$@"
}
rm -f "$top/home/.config/folder-analyzer/gui_settings.json"
HOME="$top/home" XDG_CONFIG_HOME="" run_and_close "$top/menu-entry-on-folder" check_walk_then_close
[[ -s $top/home/.config/folder-analyzer/gui_settings.json && ! -s run.err ]] ||
  fail "opened on a folder, the menu entry did not run as from the menu: $(cat run.err)"
echo "menu entry: class $wm_class, settings in ~/.config/folder-analyzer or \$XDG_CONFIG_HOME/folder-analyzer, walks a folder given"

setup=$(ls "$dist"/folder-analyzer-*-windows-x86_64-setup.exe)
echo "-- setup program: $(basename "$setup"), $(stat -c %s "$setup") bytes"
[[ $(head -c 2 "$setup") == MZ ]] || fail "the setup program is no Windows executable"

echo "-- SHA256SUMS"
(cd "$dist" && sha256sum --check SHA256SUMS) || fail "SHA256SUMS does not match the packages"
[[ $(wc -l <"$dist/SHA256SUMS") -eq 4 ]] || fail "SHA256SUMS does not name the four packages"
echo "packages checked"
