#!/usr/bin/env bash
# setup_pages_test.sh DIST_FOLDER
# The pages of the setup program of scripts/package.sh as a person sees
# them, under wine on $DISPLAY in a scratch wine prefix, read and pressed by
# setup_window_probe (cross-built here):
#   1. at 96 dpi the welcome page says what this setup does (for the user
#      alone, no administrator rights, where the program goes) and shows the
#      96-dpi bitmap pixel for pixel; the folder page of a first run shows
#      the default folder and ends with its "Click Install" line; Finish
#      starts the installed program;
#   2. a second run while that program runs: the folder page shows the
#      installed folder, without a backslash at its end, says that the
#      installed copy is replaced and ends with its "Click Install" line;
#      Install shows the program's message
#      ("… is running. Close it, then press Retry.") with nothing changed
#      yet; once the program is closed, Retry installs;
#   3. at 144 dpi the welcome page shows the 144-dpi bitmap pixel for pixel;
#   4. at 96 dpi again, with the MSI's copy installed, the setup program's
#      only page says how to remove it, the msiexec command in a one-line
#      field of its own; Close ends it with status 4.
# With SHOTS set to a folder, a screenshot of each page checked goes there.
set -euo pipefail

dist=$(readlink -f "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=install_support.sh
source "$here/install_support.sh"
run_on_a_display "$0" "$@"
enter_install_scratch
setup=$(ls "$dist"/folder-analyzer-*-windows-x86_64-setup.exe)
msi=$(ls "$dist"/folder-analyzer-*-windows-x86_64.msi)
unpack_release_zip "$dist"
{ cat zip-files; echo ./uninstall.exe; } | LC_ALL=C sort >expected-files

build_x_close_window "$top"
x86_64-w64-mingw32-g++ -std=c++20 -O1 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -static -o "$top/setup_window_probe.exe" \
  "$here/setup_window_probe.cc" || fail "cannot build setup_window_probe"
prepare_wine
locate_install_folders

probe() { wine "$top/setup_window_probe.exe" "$@" | tr -d '\r'; }
shot() { [[ -z ${SHOTS:-} ]] || import -window root "$SHOTS/$1.png"; }
# control_text FILE ID: the text of control ID in a page printed by probe find.
control_text() { awk -F'\t' -v id="$2" '$1 == id { print $3; exit }' "$1"; }
set_dpi() {
  timeout 60 wineserver -w || fail "wine still runs before the change of resolution"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null ||
    fail "cannot set the resolution to $1 dpi"
  timeout 60 wineserver -w || true
}
# check_bitmap DPI: what shows of the welcome page's picture is, pixel for
# pixel, the top of packaging/windows/wizard-DPI.bmp at its own width.
check_bitmap() {
  local place x y width height bitmap="$root/packaging/windows/wizard-$1.bmp" different
  place=$(probe bitmap "Welcome to") || fail "the welcome page shows no picture"
  read -r x y width height <<<"$place"
  [[ $width -eq $(identify -format %w "$bitmap") ]] ||
    fail "the welcome picture is $width pixels wide at $1 dpi, the $1-dpi bitmap $(identify -format %w "$bitmap")"
  import -window root screen.png
  convert screen.png -crop "${width}x${height}+$x+$y" +repage shown.png
  convert "$bitmap" -crop "${width}x${height}+0+0" +repage expected.png
  different=$(compare -metric AE shown.png expected.png null: 2>&1) || true
  [[ $different == 0 ]] || fail "the welcome picture at $1 dpi differs from wizard-$1.bmp in $different pixels"
  echo "welcome picture at $1 dpi: wizard-$1.bmp, ${width}x$height shown pixel for pixel"
}
installed_folder=$(winepath -w "$programs")
click_line="Click Install to start the installation."

step "1. a first run at 96 dpi"
set_dpi 96
wine "$setup" >/dev/null 2>&1 &
setup_pid=$!
probe find "Welcome to" 120 >welcome || fail "no welcome page"
welcome_text=$(control_text welcome 1202)
for said in "for you alone" "no administrator rights" '%LOCALAPPDATA%\Programs\Folder Analyzer'; do
  [[ $welcome_text == *"$said"* ]] || fail "the welcome page does not say \"$said\": $welcome_text"
done
[[ $welcome_text != *reboot* ]] || fail "the welcome page speaks of a reboot: $welcome_text"
check_bitmap 96
shot welcome-96
probe click "Welcome to" 1
probe find "License Agreement" 60 >/dev/null || fail "no licence page"
probe click "License Agreement" 1
probe find "Choose Install Location" 60 >folder-page || fail "no folder page"
[[ $(control_text folder-page 1019) == "$installed_folder" ]] ||
  fail "the folder page of a first run shows '$(control_text folder-page 1019)', expected '$installed_folder'"
[[ $(control_text folder-page 1006) == *"$click_line" ]] ||
  fail "the folder page of a first run does not end with '$click_line': $(control_text folder-page 1006)"
shot folder-first-run
probe click "Choose Install Location" 1
probe find "Completing" 300 >/dev/null || fail "no finish page"
probe click "Completing" 1
wait "$setup_pid" || fail "the setup program ended with status $?"
wait_for_window "$title" 120 >/dev/null || fail "Finish did not start the program"
check_installed_files expected-files
echo "installed; Finish started the program"

step "2. a second run while the program runs"
wine "$setup" >/dev/null 2>&1 &
setup_pid=$!
probe find "Welcome to" 120 >/dev/null || fail "no welcome page"
probe click "Welcome to" 1
probe find "License Agreement" 60 >/dev/null || fail "no licence page"
probe click "License Agreement" 1
probe find "Choose Install Location" 60 >folder-page || fail "no folder page"
shot folder-second-run
[[ $(control_text folder-page 1019) == "$installed_folder" ]] ||
  fail "the folder page of a second run shows '$(control_text folder-page 1019)', expected '$installed_folder'"
folder_text=$(control_text folder-page 1006)
[[ $folder_text == *"is installed in the folder below"* && $folder_text == *"replaces it"* ]] ||
  fail "the folder page of a second run does not say that the installed copy is replaced: $folder_text"
[[ $folder_text == *"$click_line" ]] ||
  fail "the folder page of a second run does not end with '$click_line': $folder_text"
install_state "$programs" >state-before
probe click "Choose Install Location" 1
probe find "is running. Close it, then press Retry." 60 >message ||
  fail "no message that the program is running"
grep -qF $'65535\tStatic\tFolder and Subfolder Analyzer is running. Close it, then press Retry.' message ||
  fail "the message is not the program's own: $(cat message)"
shot running-program-message
install_state "$programs" >state-after
diff -u state-before state-after || fail "files, the shortcut or the entry changed before the program was closed"
"$x_close_window" "$title" 30 || fail "no window of the program to close"
# Its window is gone once a whole listing of the windows lacks it (a window
# that goes while xwininfo lists them can fail the listing).
for _ in $(seq 600); do
  if windows=$(xwininfo -root -tree 2>/dev/null) && ! grep -qF "\"$title\"" <<<"$windows"; then
    break
  fi
  sleep 0.1
done
probe click "is running. Close it" 4
probe find "Completing" 300 >finish || fail "no finish page after Retry"
probe click "Completing" 1203 # the program is not started again
probe click "Completing" 1
wait "$setup_pid" || fail "the setup program ended with status $?"
timeout 120 wineserver -w || fail "wine still runs 120 s after the second run"
check_installed_files expected-files
[[ $(installed_entries | wc -l) -eq 1 ]] || fail "uninstall entries after the second run: $(installed_entries)"
echo "refused while the program ran; installed after Retry"

step "3. the welcome page at 144 dpi"
set_dpi 144
wine "$setup" >/dev/null 2>&1 &
setup_pid=$!
probe find "Welcome to" 120 >/dev/null || fail "no welcome page"
check_bitmap 144
shot welcome-144
probe click "Welcome to" 2
probe find "Are you sure" 60 >/dev/null || fail "no question on Cancel"
probe click "Are you sure" 6
wait "$setup_pid" || true

step "4. the page over the MSI's copy"
set_dpi 96
run_silently "$(winepath -w "$programs/uninstall.exe")" /S
timeout 300 wine msiexec /i "Z:$msi" /qn || fail "the MSI did not install: status $?"
wine "$setup" >/dev/null 2>&1 &
setup_pid=$!
probe find "already installed by its MSI installer" 120 >msi-page || fail "no page over the MSI's copy"
shot msi-copy-page
# The command in a one-line field of its own, which never wraps.
grep -qE $'^[0-9]+\tEdit\tmsiexec /x [{][0-9A-F-]{36}[}]$' msi-page ||
  fail "the page does not give the msiexec command in a field of its own: $(cat msi-page)"
probe click "already installed by its MSI installer" 1
status=0
wait "$setup_pid" || status=$?
[[ $status -eq 4 ]] || fail "the setup program ended with status $status over the MSI's copy, expected 4"
echo "the page over the MSI's copy gives the command on a line of its own; Close ends with 4"
echo "setup pages test passed"
