#!/usr/bin/env bash
# open_folder_test.sh WINDOW_SCRIPT_EXE
# Open Folder under wine (tests/windows/open_long_folder.tcl: Return on the
# row, then a double click on it), for a tree whose one folder with files is:
#   - a folder with a short path: Explorer shows it, and the totals stay;
#   - a folder whose path (over 300 characters) is longer than Explorer
#     takes, with long names: the shell has short names for it but finds no
#     folder by them (wine's turns them back into the long path), so
#     Explorer could not show it: the place of the totals says so;
#   - the same with 8-character names, which are their own short names: no
#     short form of the path fits, and the place of the totals says so.
# WINEPREFIX is used when set; otherwise a scratch prefix is made.
set -euo pipefail

window_script=$(readlink -f "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine_support.sh
source "$here/wine_support.sh"
run_on_a_display "$0" "$@"
enter_wine_scratch
prepare_wine
export WINEDLLOVERRIDES="winemenubuilder.exe=d"

# open_rows NAME DEPTH: a tree of DEPTH folders named NAME, one in the
# other, a file in the deepest; prints what open_long_folder.tcl printed.
open_rows() {
  local tree deep i
  trees=$((trees + 1))
  tree="$top/tree-$trees"
  deep=$tree
  for ((i = 1; i <= $2; ++i)); do deep="$deep/$1"; done
  mkdir -p "$deep" && echo x >"$deep/file"
  timeout 180 wine "$window_script" "Z:$here/open_long_folder.tcl" "Z:$tree" >run.out 2>run.err ||
    { cat run.err >&2; fail "window_script failed or took over 180 s"; }
  tr -d '\r' <run.out
}
totals='Total file count: 1 | Total size: 2.0 Bytes'
trees=0

mkdir "$top/run" && cd "$top/run"
step "a short path: Explorer shows the folder"
open_rows "short one" 1 >out.txt
cat out.txt
grep -qxF "after Return: $totals" out.txt || fail "Return on a short path's row showed a message"
grep -qxF "after double click: $totals" out.txt || fail "a double click on a short path's row showed a message"
wait_for_window "short one" 60 >/dev/null || fail "no Explorer window for the short path"
timeout 60 wineserver -k || true

for case in "folder number of the deep tree|9|does not find it by its short name" "abcdefgh|40|no short names for it"; do
  IFS='|' read -r name depth reason <<<"$case"
  step "a path too long for Explorer: $depth folders named '$name'"
  open_rows "$name" "$depth" >out.txt
  cut -c1-200 out.txt
  row=$(sed -n 's/^row: //p' out.txt)
  (( ${#row} > 300 )) || fail "the row's path is only ${#row} characters long"
  for how in "after Return" "after double click"; do
    said=$(grep "^$how: " out.txt) || fail "nothing printed $how"
    [[ $said == "$how: Cannot open $row: its path is too long for Explorer, "*"$reason"*" | " ]] ||
      fail "$how, the place of the totals shows: $said"
  done
done
echo "Open Folder opens a short path and says why not for a path too long"
