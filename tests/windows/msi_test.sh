#!/usr/bin/env bash
# msi_test.sh DIST_FOLDER
# The per-user installer of scripts/package.sh under wine's msiexec, in a
# scratch wine prefix on $DISPLAY:
#   1. a silent install (/qn) puts every file of the zip into
#      %LOCALAPPDATA%\Programs\Folder Analyzer, makes the settings folder
#      %LOCALAPPDATA%\Folder Analyzer, a Start-menu shortcut whose target is
#      the program and whose working folder is that settings folder (read
#      back from the .lnk), an uninstall entry and the verb "Analyze with …"
#      on folders and drives;
#   2. the program started through the shortcut shows its window and saves
#      its geometry in the settings folder; each verb's command line, as
#      the registry has it, starts the program walking the folder or drive
#      it is given;
#      the entry has the program's folder, and the package gives it the
#      program's icon and its size (which wine's msiexec does not show);
#      another build of the same version replaces it (one uninstall entry);
#   3. an installer of a higher version replaces it in place: one uninstall
#      entry, of the new version, the new files in the same folder, and the
#      verbs;
#   2a. while the installed program runs, an upgrade and an uninstall
#      change nothing and end with status 1603;
#   4. the uninstall removes every installed file and folder, the shortcut
#      and the verbs (the user's settings file stays), and leaves
#      %LOCALAPPDATA%\Programs, which Windows made before the install;
#   5. one copy at a time: with the setup program's copy installed the MSI
#      installs nothing, and with the MSI's copy installed the setup program
#      installs nothing (status 4); each leaves the other's copy as it was.
set -euo pipefail

dist=$(readlink -f "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=install_support.sh
source "$here/install_support.sh"
run_on_a_display "$0" "$@"
enter_install_scratch
msi=$(ls "$dist"/folder-analyzer-*-windows-x86_64.msi)
setup=$(ls "$dist"/folder-analyzer-*-windows-x86_64-setup.exe)
echo "installer: $(basename "$msi"), $(stat -c %s "$msi") bytes"
unpack_release_zip "$dist"

build_x_close_window "$top"
prepare_wine
locate_install_folders
msiexec() { timeout 300 wine msiexec "$@" || fail "msiexec $* failed with status $?"; }
# Windows' folder of per-user programs, as a Windows that has installed
# another program has it.
windows_programs=$(dirname "$programs")
mkdir -p "$windows_programs"

step "1. silent install"
msiexec /i "Z:$msi" /qn
check_installed_files zip-files
check_shortcut
[[ $(installed_entries | wc -l) -eq 1 ]] || fail "no uninstall entry: $(wine uninstaller --list)"
entries=$(installed_entries)
check_entry "${entries%%|*}" "$version" "$msi"
check_verbs
echo "installed $(wc -l <installed-files) files"

step "2. the program through its shortcut and through each verb"
run_through_shortcut
run_verbs

# Another build of the same version: a new product code, as every build has.
echo "same $version" >"$top/unpacked/$name/rebuild-marker.txt"
"$root/packaging/windows/make-msi.sh" "$top/unpacked/$name" "$version" "$top/rebuilt.msi"

step "2a. an upgrade and an uninstall while the program runs"
start_installed_program "$programs"
install_state "$programs" >state-before
status=0
timeout 300 wine msiexec /i "Z:$top/rebuilt.msi" /qn || status=$?
[[ $status -eq 67 ]] || fail "the upgrade ended with status $status over the running program, expected 1603 (67)"
status=0
timeout 300 wine msiexec /x "Z:$msi" /qn || status=$?
[[ $status -eq 67 ]] || fail "the uninstall ended with status $status while the program ran, expected 1603 (67)"
install_state "$programs" >state-after
diff -u state-before state-after || fail "files, the shortcut or the entry changed while the program ran"
close_installed_program
echo "both refused with status 1603 while the program ran; nothing changed"

step "2b. another build of the same version"
# It replaces the installed one.
msiexec /i "Z:$top/rebuilt.msi" /qn
rm "$top/unpacked/$name/rebuild-marker.txt"
[[ -f $programs/rebuild-marker.txt ]] || fail "the rebuilt installer's files are not in $programs"
entries=$(installed_entries)
[[ $(wc -l <<<"$entries") -eq 1 ]] || fail "uninstall entries after a same-version install: $entries"
echo "one uninstall entry after a same-version install"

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
check_entry "${entries%%|*}" "$higher" "$top/higher.msi"
check_verbs
[[ -s $settings/gui_settings.json ]] || fail "the upgrade removed the user's settings file"
echo "one uninstall entry, version $higher, in the same folder"

step "4. uninstall"
msiexec /x "Z:$top/higher.msi" /qn
left=$(find "$programs" 2>/dev/null || true)
[[ -z $left ]] || fail "files or folders left after the uninstall: $left"
[[ ! -e $shortcut ]] || fail "the shortcut is left after the uninstall"
[[ -z $(installed_entries) ]] || fail "the uninstall entry is left"
check_no_verbs
[[ -d $windows_programs ]] || fail "the uninstall removed Windows' folder $windows_programs"
echo "removed; the settings folder keeps: $(ls "$settings")"

step "5. the setup program's copy, then the MSI; the MSI's copy, then the setup program"
run_silently "$setup" /S
install_state "$programs" >state-before
status=0
timeout 300 wine msiexec /i "Z:$msi" /qn || status=$?
[[ $status -eq 67 ]] || fail "the MSI ended with status $status over the setup program's copy, expected 1603 (67)"
install_state "$programs" >state-after
diff -u state-before state-after || fail "the MSI changed the setup program's copy"
[[ $(installed_entries) == "FolderAnalyzerSetup|||"* && $(installed_entries | wc -l) -eq 1 ]] ||
  fail "uninstall entries after the refused MSI: $(installed_entries)"
run_silently "$(winepath -w "$programs/uninstall.exe")" /S
echo "the MSI refused with status $status over the setup program's copy"
msiexec /i "Z:$msi" /qn
install_state "$programs" >state-before
status=0
timeout 300 wine "$setup" /S || status=$?
[[ $status -eq 4 ]] || fail "the setup program ended with status $status over the MSI's copy, expected 4"
timeout 300 wineserver -w || fail "the setup program still runs after 300 s"
install_state "$programs" >state-after
diff -u state-before state-after || fail "the setup program changed the MSI's copy"
msiexec /x "Z:$msi" /qn
left=$(find "$programs" 2>/dev/null || true)
[[ -z $left && -z $(installed_entries) && ! -e $shortcut ]] ||
  fail "the MSI's uninstall left files, an entry or the shortcut: $left $(installed_entries)"
echo "the setup program refused with status 4 over the MSI's copy; each uninstalls cleanly"
echo "installer test passed"
