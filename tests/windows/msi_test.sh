#!/usr/bin/env bash
# msi_test.sh DIST_FOLDER
# The per-user installer of scripts/package.sh under wine's msiexec, in a
# scratch wine prefix on $DISPLAY:
#   1. a silent install (/qn) puts every file of the zip into
#      %LOCALAPPDATA%\Programs\Folder Analyzer, makes the settings folder
#      %LOCALAPPDATA%\Folder Analyzer, a Start-menu shortcut whose target is
#      the program and whose working folder is that settings folder (read
#      back from the .lnk), and an uninstall entry;
#   2. the program started through the shortcut shows its window and saves
#      its geometry in the settings folder;
#   3. an installer of a higher version replaces it in place: one uninstall
#      entry, of the new version, and the new files in the same folder;
#   4. the uninstall removes every installed file and folder and the
#      shortcut (the user's settings file stays).
set -euo pipefail

dist=$(readlink -f "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=wine_support.sh
source "$here/wine_support.sh"
run_on_a_display "$0" "$@"
enter_wine_scratch
unset WINEPREFIX
# No menu entries or file associations of the host's desktop from wine.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"

msi=$(ls "$dist"/folder-analyzer-*-windows-x86_64.msi)
zip=$(ls "$dist"/folder-analyzer-*-windows-x86_64.zip)
name=$(basename "$zip" .zip)
version=${name#folder-analyzer-}
version=${version%-windows-x86_64}
echo "installer: $(basename "$msi"), $(stat -c %s "$msi") bytes"
mkdir "$top/unpacked"
unzip -q "$zip" -d "$top/unpacked"
(cd "$top/unpacked/$name" && find . -type f | LC_ALL=C sort) >zip-files

build_x_close_window "$top"
prepare_wine
windows_folder() { winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"; }
local_app_data=$(windows_folder LOCALAPPDATA)
programs="$local_app_data/Programs/Folder Analyzer"
settings="$local_app_data/Folder Analyzer"
shortcut="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Folder and Subfolder Analyzer.lnk"
installed_entries() { wine uninstaller --list 2>/dev/null | tr -d '\r' | grep -F '|||Folder and Subfolder Analyzer' || true; }
msiexec() { timeout 300 wine msiexec "$@" || fail "msiexec $* failed with status $?"; }

step "1. silent install"
msiexec /i "Z:$msi" /qn
[[ -d $programs ]] || fail "nothing installed in $programs"
(cd "$programs" && find . -type f | LC_ALL=C sort) >installed-files
diff -u zip-files installed-files || fail "the installed files differ from the zip's"
[[ -d $settings ]] || fail "no settings folder $settings"
[[ -f $shortcut ]] || fail "no Start-menu shortcut $shortcut"
# The target is an item list, one UTF-16 name per folder; the working
# folder a whole path.
strings -el "$shortcut" >shortcut-strings
[[ "|$(tr '\n' '|' <shortcut-strings)" == *"|AppData|Local|Programs|Folder Analyzer|folder_analyzer.exe|"* ]] ||
  fail "the shortcut does not lead to the program: $(tr '\n' ' ' <shortcut-strings)"
grep -qi 'C:\\users\\[^\\]*\\AppData\\Local\\Folder Analyzer\\\?$' shortcut-strings ||
  fail "the shortcut's working folder is not the settings folder: $(tr '\n' ' ' <shortcut-strings)"
[[ $(installed_entries | wc -l) -eq 1 ]] || fail "no uninstall entry: $(wine uninstaller --list)"
echo "installed $(wc -l <installed-files) files; shortcut: $(tr '\n' ' ' <shortcut-strings)"

step "2. the program through its shortcut"
# The shell opens the shortcut as a double click would; start returns
# without waiting for the program it leads to, so the wait is for every
# process of the prefix to end.
start_shortcut() { wine start /unix "$shortcut"; }
cd "$top"
LAUNCHER=start_shortcut WINDOW_SECONDS=120 EXIT_SECONDS=30 run_and_close "" "$x_close_window"
timeout 60 wineserver -w || fail "the program still runs 60 s after the close request"
[[ -s $settings/gui_settings.json ]] || fail "no settings file in $settings after the close"
[[ ! -e $programs/gui_settings.json ]] || fail "settings file written beside the program"
echo "saved in the settings folder: $(cat "$settings/gui_settings.json")"

step "3. upgrade to a higher version"
IFS=. read -r major minor patch <<<"$version"
higher="$major.$minor.$((patch + 1))"
echo "$higher" >"$top/unpacked/$name/upgrade-marker.txt"
"$root/packaging/windows/make-msi.sh" "$top/unpacked/$name" "$higher" "$top/higher.msi"
msiexec /i "Z:$top/higher.msi" /qn
[[ $(cat "$programs/upgrade-marker.txt" 2>/dev/null) == "$higher" ]] ||
  fail "the higher version's files are not in $programs"
(cd "$programs" && find . -type f | LC_ALL=C sort) >upgraded-files
[[ $(wc -l <upgraded-files) -eq $(($(wc -l <zip-files) + 1)) ]] ||
  fail "after the upgrade $(wc -l <upgraded-files) files, expected $(($(wc -l <zip-files) + 1))"
entries=$(installed_entries)
[[ $(wc -l <<<"$entries") -eq 1 ]] || fail "uninstall entries after the upgrade: $entries"
product_code=${entries%%|*}
display_version=$(wine reg query "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code" /v DisplayVersion 2>/dev/null |
  tr -d '\r' | awk '$1 == "DisplayVersion" { print $3 }') || true
if [[ -z $display_version ]]; then
  display_version=$(wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code" /v DisplayVersion 2>/dev/null |
    tr -d '\r' | awk '$1 == "DisplayVersion" { print $3 }') || true
fi
[[ $display_version == "$higher" ]] || fail "the uninstall entry shows version '$display_version', expected $higher"
[[ -s $settings/gui_settings.json ]] || fail "the upgrade removed the user's settings file"
echo "one uninstall entry, version $display_version, in the same folder"

step "4. uninstall"
msiexec /x "Z:$top/higher.msi" /qn
left=$(find "$programs" 2>/dev/null || true)
[[ -z $left ]] || fail "files or folders left after the uninstall: $left"
[[ ! -e $shortcut ]] || fail "the shortcut is left after the uninstall"
[[ -z $(installed_entries) ]] || fail "the uninstall entry is left"
echo "removed; the settings folder keeps: $(ls "$settings")"
echo "installer test passed"
