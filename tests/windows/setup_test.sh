#!/usr/bin/env bash
# setup_test.sh DIST_FOLDER
# The per-user setup program of scripts/package.sh under wine, in a scratch
# wine prefix on $DISPLAY, as msi_test.sh tests the MSI:
#   1. a silent install (/S) puts every file of the zip, and the
#      uninstaller, into %LOCALAPPDATA%\Programs\Folder Analyzer, makes the
#      settings folder, a Start-menu shortcut to the program whose working
#      folder is the settings folder, and one uninstall entry with the
#      program's icon, its folder, its size and the uninstaller's silent
#      command, and the verb "Analyze with …" on folders and drives;
#   2. the program started through the shortcut saves its geometry in the
#      settings folder; each verb's command line, as the registry has it,
#      starts the program walking the folder or drive it is given;
#   3. while the installed program runs, the setup program and the
#      uninstaller change nothing and end with status 3;
#   4. an install over an earlier build removes the earlier one (its file
#      that this build does not have goes) and leaves one uninstall entry;
#   5. an install into another folder (/D=, unquoted, with a space) removes
#      the copy in the first one: one copy, one entry, naming the new folder;
#      so do "/D=FOLDER" (as PowerShell's Start-Process passes a word with
#      a space) and /D="FOLDER", which NSIS itself does not read; a /D= with
#      no folder ends with status 2 and changes nothing;
#   6. the silent uninstall removes every installed file and folder, the
#      shortcut, the entry and the verbs (the user's settings file stays),
#      and leaves %LOCALAPPDATA%\Programs, which Windows made before the
#      install.
set -euo pipefail

dist=$(readlink -f "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_support.sh
source "$here/install_support.sh"
run_on_a_display "$0" "$@"
enter_install_scratch
setup=$(ls "$dist"/folder-analyzer-*-windows-x86_64-setup.exe)
echo "setup program: $(basename "$setup"), $(stat -c %s "$setup") bytes"
unpack_release_zip "$dist"
{ cat zip-files; echo ./uninstall.exe; } | LC_ALL=C sort >expected-files

build_x_close_window "$top"
prepare_wine
locate_install_folders
key=FolderAnalyzerSetup
# Windows' folder of per-user programs, as a Windows that has installed
# another program has it.
windows_programs=$(dirname "$programs")
mkdir -p "$windows_programs"

step "1. silent install"
run_silently "$setup" /S
check_installed_files expected-files
check_shortcut
[[ $(installed_entries) == "$key|||"* && $(installed_entries | wc -l) -eq 1 ]] ||
  fail "no uninstall entry $key: $(wine uninstaller --list)"
check_entry "$key" "$version"
quiet=$(entry_value "$key" QuietUninstallString)
[[ $quiet == *'uninstall.exe" /S' ]] || fail "the entry's QuietUninstallString is '$quiet'"
check_verbs
echo "installed $(wc -l <installed-files) files"

step "2. the program through its shortcut and through each verb"
run_through_shortcut
run_verbs

step "3. the setup program and its uninstaller while the program runs"
start_installed_program "$programs"
install_state "$programs" >state-before
status=0
timeout 300 wine "$setup" /S || status=$?
[[ $status -eq 3 ]] || fail "the setup program ended with status $status over the running program, expected 3"
# The uninstaller as the setup program runs it: in place, waited for.
status=0
run_windows_line "\"$(winepath -w "$programs/uninstall.exe")\" /S _?=$(winepath -w "$programs")" || status=$?
[[ $status -eq 3 ]] || fail "the uninstaller ended with status $status while the program ran, expected 3"
install_state "$programs" >state-after
diff -u state-before state-after || fail "files, the shortcut or the entry changed while the program ran"
close_installed_program
echo "both refused with status 3 while the program ran; nothing changed"

step "4. a second install"
# Over a build that had one more file: that file goes with the earlier install.
echo earlier >"$top/unpacked/$name/earlier-only.txt"
"$here/../../packaging/windows/make-setup.sh" "$top/unpacked/$name" "$version" "$top/earlier-setup.exe"
rm "$top/unpacked/$name/earlier-only.txt"
run_silently "$top/earlier-setup.exe" /S
[[ -f $programs/earlier-only.txt ]] || fail "the earlier build's file is not installed"
run_silently "$setup" /S
check_installed_files expected-files
[[ $(installed_entries | wc -l) -eq 1 ]] || fail "uninstall entries after a second install: $(installed_entries)"
echo "one uninstall entry"

step "5. a second install into another folder"
other='C:\Other Place'
run_windows_line "\"$(winepath -w "$setup")\" /S /D=$other" || fail "the install into $other ended with status $?"
timeout 300 wineserver -w || fail "the install into $other still runs after 300 s"
left=$(find "$programs" 2>/dev/null || true)
[[ -z $left ]] || fail "the first copy stays after an install into another folder: $left"
first_programs=$programs
programs=$(winepath -u "$other")
check_installed_files expected-files
[[ $(installed_entries | wc -l) -eq 1 ]] || fail "uninstall entries after an install into another folder: $(installed_entries)"
check_entry "$key" "$version"
strings -el "$shortcut" >shortcut-strings
[[ "|$(tr '\n' '|' <shortcut-strings)" == *"|Other Place|folder_analyzer.exe|"* ]] ||
  grep -qi 'Other Place\\folder_analyzer.exe$' shortcut-strings ||
  fail "the shortcut does not lead to the new copy: $(tr '\n' ' ' <shortcut-strings)"
check_verbs
echo "one copy, in $other"

step "5a. quoted /D="
# As PowerShell's Start-Process -ArgumentList '/S','/D=C:\Quoted Place'
# passes it, and as the quotes of cmd go round a value.
earlier_programs=("$first_programs" "$programs")
for form in '"/D=C:\Quoted Place"|C:\Quoted Place' '/D="C:\Value Quoted"|C:\Value Quoted'; do
  IFS='|' read -r option other <<<"$form"
  run_windows_line "\"$(winepath -w "$setup")\" /S $option" || fail "the install with $option ended with status $?"
  timeout 300 wineserver -w || fail "the install with $option still runs after 300 s"
  left=$(find "$programs" 2>/dev/null || true)
  [[ -z $left ]] || fail "the copy in $(winepath -w "$programs") stays after an install with $option: $left"
  programs=$(winepath -u "$other")
  earlier_programs+=("$programs")
  check_installed_files expected-files
  [[ $(installed_entries | wc -l) -eq 1 ]] || fail "uninstall entries after an install with $option: $(installed_entries)"
  check_entry "$key" "$version"
  check_verbs
  echo "$option: one copy, in $other"
done
install_state "$programs" >state-before
status=0
run_windows_line "\"$(winepath -w "$setup")\" /S \"/D=\"" || status=$?
[[ $status -eq 2 ]] || fail "the setup program ended with status $status for a /D= with no folder, expected 2"
timeout 300 wineserver -w || fail "the setup program still runs after 300 s"
install_state "$programs" >state-after
diff -u state-before state-after || fail "a /D= with no folder changed the installed copy"
echo "a /D= with no folder: status 2, nothing changed"

step "6. silent uninstall"
run_silently "$(winepath -w "$programs/uninstall.exe")" /S
left=$(find "${earlier_programs[@]}" 2>/dev/null || true)
[[ -z $left ]] || fail "files or folders left after the uninstall: $left"
[[ -d $windows_programs ]] || fail "the uninstall removed Windows' folder $windows_programs"
[[ ! -e $shortcut ]] || fail "the shortcut is left after the uninstall"
[[ -z $(installed_entries) ]] || fail "the uninstall entry is left"
check_no_verbs
[[ -s $settings/gui_settings.json ]] || fail "the uninstall removed the user's settings file"
echo "removed; the settings folder keeps: $(ls "$settings")"
echo "setup program test passed"
