# Sourced by msi_test.sh, setup_test.sh and setup_pages_test.sh (it sources
# wine_support.sh): the zip the installers are made of, where a per-user
# install of the program goes in the wine prefix, the checks both installers
# must pass, and the installed program running while they run.

# shellcheck source=wine_support.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_support.sh"

# enter_install_scratch: enter_wine_scratch, with a wine prefix of its own
# whatever WINEPREFIX says, and no menu entries or file associations of the
# host's desktop from wine.
enter_install_scratch() {
  enter_wine_scratch
  unset WINEPREFIX
  export WINEDLLOVERRIDES="winemenubuilder.exe=d"
}

# unpack_release_zip DIST_FOLDER: unpacks the Windows zip of DIST_FOLDER
# into $top/unpacked and sets name (the zip's folder) and version; lists
# its files, sorted, in zip-files.
unpack_release_zip() {
  local zip
  zip=$(ls "$1"/folder-analyzer-*-windows-x86_64.zip)
  name=$(basename "$zip" .zip)
  version=${name#folder-analyzer-}
  version=${version%-windows-x86_64}
  mkdir "$top/unpacked"
  unzip -q "$zip" -d "$top/unpacked"
  (cd "$top/unpacked/$name" && find . -type f | LC_ALL=C sort) >zip-files
}

# locate_install_folders: after prepare_wine, sets programs (the program's
# folder), settings (the settings folder) and shortcut (the Start-menu
# entry) of the prefix.
locate_install_folders() {
  local local_app_data
  windows_folder() { winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"; }
  local_app_data=$(windows_folder LOCALAPPDATA)
  programs="$local_app_data/Programs/Folder Analyzer"
  settings="$local_app_data/Folder Analyzer"
  shortcut="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Folder and Subfolder Analyzer.lnk"
}

# run_silently COMMAND [ARG...]: runs a setup program or an uninstaller and
# waits for every process of the prefix to end (the uninstaller runs on from
# a copy of itself and returns before it is done); fails unless it ends
# with status 0 within 300 s.
run_silently() {
  timeout 300 wine "$@" || fail "$* failed with status $?"
  timeout 300 wineserver -w || fail "$* still runs after 300 s"
}

# run_windows_line LINE: runs LINE as a line of a batch file, as a person
# types it at a prompt, and returns its status. wine quotes each argument
# that holds a space, and the setup program reads a quoted /D= or _?= as no
# option at all. (A status above 255, such as msiexec's 1603, reaches the
# shell as its low byte: 67.)
run_windows_line() {
  printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$1" >"$top/line.bat"
  timeout 300 wine cmd /c "$(winepath -w "$top/line.bat")"
}

# install_state FOLDER...: every file below the folders with its size,
# time and SHA-256, the shortcut's, and the program's uninstall entries with
# their folders: what "nothing changed" compares.
install_state() {
  local entry
  find "$@" -type f -printf '%p %s %T@\n' 2>/dev/null | LC_ALL=C sort
  find "$@" -type f -exec sha256sum {} + 2>/dev/null | LC_ALL=C sort
  find "$shortcut" -printf '%p %s %T@\n' 2>/dev/null
  installed_entries | while IFS= read -r entry; do
    echo "$entry $(entry_value "${entry%%|*}" InstallLocation)"
  done
}

# start_installed_program FOLDER: starts the program of FOLDER in the
# settings folder, as the Start-menu entry does, and waits for its window;
# sets program_pid. (On a loaded machine wine takes its time to start.)
start_installed_program() {
  (cd "$settings" && exec wine "$1/folder_analyzer.exe" >"$top/program.out" 2>&1) &
  program_pid=$!
  wait_for_window "$title" 300 >/dev/null ||
    fail "the program in $1 shows no window within 300 s: $(cat "$top/program.out")"
}

# close_installed_program: a close request to the program's window; it ends.
close_installed_program() {
  "$x_close_window" "$title" 30 || fail "no window of the program to close"
  end_within "$program_pid" 60 || fail "the program still runs 60 s after the close request"
  wait "$program_pid" || fail "the program ended with status $?"
}

# installed_entries: the uninstall entries of the program, one a line
# (KEY|||NAME), as wine's uninstaller lists them.
installed_entries() { wine uninstaller --list 2>/dev/null | tr -d '\r' | grep -F '|||Folder and Subfolder Analyzer' || true; }

# entry_value KEY NAME: a value of the uninstall entry KEY, per user or per machine.
entry_value() {
  local hive
  for hive in HKCU HKLM; do
    wine reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" /v "$2" 2>/dev/null |
      tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print; found = 1 } END { exit !found }' &&
      return 0
  done
  return 0
}

# check_installed_files LIST: the installed files are those of LIST (paths
# below the program folder, sorted) and no others.
check_installed_files() {
  [[ -d $programs ]] || fail "nothing installed in $programs"
  (cd "$programs" && find . -type f | LC_ALL=C sort) >installed-files
  diff -u "$1" installed-files || fail "the installed files differ from the zip's"
}

# check_shortcut: the Start-menu shortcut leads to the program and starts it
# in the settings folder, which exists.
check_shortcut() {
  [[ -d $settings ]] || fail "no settings folder $settings"
  [[ -f $shortcut ]] || fail "no Start-menu shortcut $shortcut"
  # The target is an item list, one UTF-16 name per folder (or a whole
  # path); the working folder a whole path.
  strings -el "$shortcut" >shortcut-strings
  [[ "|$(tr '\n' '|' <shortcut-strings)" == *"|AppData|Local|Programs|Folder Analyzer|folder_analyzer.exe|"* ]] ||
    grep -qi 'AppData\\Local\\Programs\\Folder Analyzer\\folder_analyzer.exe$' shortcut-strings ||
    fail "the shortcut does not lead to the program: $(tr '\n' ' ' <shortcut-strings)"
  grep -qi 'C:\\users\\[^\\]*\\AppData\\Local\\Folder Analyzer\\\?$' shortcut-strings ||
    fail "the shortcut's working folder is not the settings folder: $(tr '\n' ' ' <shortcut-strings)"
  echo "shortcut: $(tr '\n' ' ' <shortcut-strings)"
}

# check_entry KEY VERSION [MSI]: the uninstall entry KEY shows VERSION, the
# program's icon, the program folder and a size of at least the program's.
# Wine's msiexec writes no DisplayIcon and an EstimatedSize of 0 whatever the
# package says (it puts ARPSIZE in "Size"); for an entry of the installer
# MSI, the icon and the size are read from its Property table instead, which
# Windows Installer turns into those values.
check_entry() {
  local key=$1 version=$2 msi=${3:-} icon location size
  [[ $(entry_value "$key" DisplayVersion) == "$version" ]] ||
    fail "the uninstall entry shows version '$(entry_value "$key" DisplayVersion)', expected $version"
  if [[ -n $msi ]]; then
    msiinfo export "$msi" Property | tr -d '\r' >msi-properties
    icon=$(awk -F'\t' '$1 == "ARPPRODUCTICON" { print $2 }' msi-properties)
    msiinfo export "$msi" Icon | tr -d '\r' | grep -q "^$icon"$'\t' ||
      fail "the MSI's ARPPRODUCTICON '$icon' is no icon of its Icon table"
    size=$(awk -F'\t' '$1 == "ARPSIZE" { print $2 }' msi-properties)
    [[ $(entry_value "$key" Size) == "$size" ]] || fail "wine did not take the MSI's ARPSIZE $size"
  else
    icon=$(entry_value "$key" DisplayIcon)
    [[ -n $icon && -f $(winepath -u "${icon%,*}") ]] || fail "the uninstall entry's DisplayIcon '$icon' is no file"
    size=$(entry_value "$key" EstimatedSize)
  fi
  location=$(entry_value "$key" InstallLocation)
  [[ -n $location && $(readlink -f "$(winepath -u "$location")") == $(readlink -f "$programs") ]] ||
    fail "the uninstall entry's InstallLocation '$location' is not $programs"
  (( size > $(du -sk --apparent-size "$programs/folder_analyzer.exe" | cut -f1) )) ||
    fail "the uninstall entry's size '$size' KiB is too small"
  echo "uninstall entry: version $version, icon $icon, InstallLocation $location, size $((size)) KiB"
}

# run_through_shortcut: the program started through the shortcut, as a
# double click would, shows its window and saves its geometry in the
# settings folder on a close request.
run_through_shortcut() {
  # start returns without waiting for the program the shortcut leads to,
  # so the wait is for every process of the prefix to end.
  start_shortcut() { wine start /unix "$shortcut"; }
  (cd "$top" && LAUNCHER=start_shortcut WINDOW_SECONDS=120 EXIT_SECONDS=30 run_and_close "" "$x_close_window")
  timeout 60 wineserver -w || fail "the program still runs 60 s after the close request"
  [[ -s $settings/gui_settings.json ]] || fail "no settings file in $settings after the close"
  [[ ! -e $programs/gui_settings.json ]] || fail "settings file written beside the program"
  echo "saved in the settings folder: $(cat "$settings/gui_settings.json")"
}

# The verb "Analyze with …" that both installers put in Explorer's menu of
# folders and of drives, per user.
verb_keys=('HKCU\Software\Classes\Directory\shell\FolderAnalyzer'
  'HKCU\Software\Classes\Drive\shell\FolderAnalyzer')
verb_text="Analyze with Folder and Subfolder Analyzer"

# default_value KEY: prints the default value of the registry key KEY;
# returns 1 with nothing printed when there is no such key or value.
default_value() {
  wine reg query "$1" /ve 2>/dev/null | tr -d '\r' |
    awk 'sub(/^ *\(Default\) +REG_(EXPAND_)?SZ +/, "") { print; found = 1 } END { exit !found }'
}

# check_verbs: both verbs show their text and start the program of
# $programs on the folder or drive Explorer puts for %1 (or %V).
check_verbs() {
  local key command expected
  expected="\"$(winepath -w "$programs")\\folder_analyzer.exe\" "
  for key in "${verb_keys[@]}"; do
    [[ $(default_value "$key") == "$verb_text" ]] ||
      fail "the verb $key shows '$(default_value "$key")', expected '$verb_text'"
    command=$(default_value "$key\\command") || fail "the verb $key has no command"
    [[ ${command,,} == "${expected,,}"* && ( $command == *%1* || $command == *%V* ) ]] ||
      fail "the verb $key runs '$command', expected $expected with %1 or %V"
    echo "verb $key: $command"
  done
}

# check_no_verbs: neither verb's key is left.
check_no_verbs() {
  local key
  for key in "${verb_keys[@]}"; do
    if wine reg query "$key" >/dev/null 2>&1; then fail "the verb's key $key is left"; fi
  done
}

# run_verbs: each verb's command line, as read from the registry with %1
# (and %V) replaced as Explorer replaces it, run as Explorer runs it: the
# folder verb on a folder with a space in its name, the drive verb on the
# root of a drive (T:\, that folder) with its backslash. Each must start the
# program walking that folder (it opens a folder two levels down, which
# only a walk does) and then end on a close request without a complaint on
# standard error.
run_verbs() {
  local tree="$top/verb tree" key command target folder watcher
  mkdir -p "$tree/a/b" "$top/verb-run" && echo x >"$tree/a/b/file"
  # The folder's own path, before the drive makes T:\ a shorter name for it.
  folder=$(winepath -w "$tree")
  ln -sfn "$tree" "$WINEPREFIX/dosdevices/t:"
  for key in "${verb_keys[@]}"; do
    if [[ $key == *\\Drive\\* ]]; then target='T:\'; else target=$folder; fi
    command=$(default_value "$key\\command") || fail "the verb $key has no command"
    command=${command//%1/$target}
    command=${command//%V/$target}
    coproc watcher { exec python3 "$wine_support_dir/watch_open.py" "$tree/a/b" 300; }
    read -r _ <&"${watcher[0]}" || fail "cannot watch $tree/a/b"
    local watcher_pid=$watcher_PID
    (cd "$top/verb-run" && run_windows_line "$command" >verb.out 2>verb.err) &
    local program_pid=$!
    wait "$watcher_pid" || fail "$command did not walk $target within 300 s: $(cat "$top/verb-run/verb.err")"
    "$x_close_window" "$title" 120 || fail "$command shows no window"
    end_within "$program_pid" 60 || fail "$command still runs 60 s after the close request"
    wait "$program_pid" || fail "$command ended with status $?"
    [[ ! -s $top/verb-run/verb.err ]] || fail "$command complained: $(cat "$top/verb-run/verb.err")"
    echo "verb $key: $command walked $target"
  done
  rm -f "$WINEPREFIX/dosdevices/t:"
}
