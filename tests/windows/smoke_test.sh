#!/usr/bin/env bash
# smoke_test.sh PROGRAM_EXE WINDOW_SCRIPT_EXE
# The Windows program under wine on $DISPLAY (no window manager), each step
# with a bounded time:
#   0. it is a GUI-subsystem executable;
#   1. started in an empty folder, its window appears with its title, even
#      with TCL_LIBRARY and TK_LIBRARY naming script libraries that would end
#      it (it uses the ones shipped beside it);
#   2. a Browse of a small tree shows the expected totals and rows;
#   3. each heading click sorts, the second click the other way round;
#   4. a close request writes gui_settings.json in its exact form, and a
#      second start restores an edited geometry (its own save shows it);
#   5. an unusable settings file prints the load message on standard output
#      (redirected), and the window opens at 800x600;
#   6. started in its settings folder (%LOCALAPPDATA%\Folder Analyzer), where
#      the Start-menu shortcut starts it, the program opens the chooser in
#      the user's Documents folder; started elsewhere, with no folder.
# WINEPREFIX is used when set; otherwise a scratch prefix is made.
set -euo pipefail

program=$(readlink -f "$1")
window_script=$(readlink -f "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine_support.sh
source "$here/wine_support.sh"
enter_wine_scratch

step "0. GUI subsystem"
headers=$(x86_64-w64-mingw32-objdump -p "$program")
grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" || fail "$program is not a GUI-subsystem executable"

build_x_close_window "$top"
prepare_wine

step "1 and 4. window, close request, settings file"
mkdir -p "$top/decoy/tcl8.6" "$top/decoy/tk8.6"
# A library that fails only makes Tcl try the next place; one that exits
# shows that it was read at all.
echo 'exit 3' >"$top/decoy/tcl8.6/init.tcl"
echo 'exit 4' >"$top/decoy/tk8.6/tk.tcl"
mkdir "$top/run" && cd "$top/run"
TCL_LIBRARY="Z:$top/decoy/tcl8.6" TK_LIBRARY="Z:$top/decoy/tk8.6" run_under_wine "$program"
[[ ! -s run.out ]] || fail "first run printed: $(cat run.out)"
saved_form='^\{"width": [0-9]+, "height": [0-9]+, "x": -?[0-9]+, "y": -?[0-9]+\}$'
first=$(cat gui_settings.json) || fail "no settings file after the first close"
[[ $first =~ $saved_form ]] || fail "unexpected settings text: $first"
[[ $(tail -c 1 gui_settings.json | od -An -c | tr -d ' ') != '\n' ]] ||
  fail "settings file ends with a line break"
echo "first run saved: $first"

printf '%s' '{"y": 53, "x": 37, "height": 480, "width": 640}' >gui_settings.json
run_under_wine "$program"
[[ ! -s run.out ]] || fail "second run printed: $(cat run.out)"
second=$(cat gui_settings.json)
expected='{"width": 640, "height": 480, "x": 37, "y": 53}'
[[ $second == "$expected" ]] || fail "second run saved $second, expected $expected"
echo "second run saved: $second"

step "5. unusable settings file"
printf '%s' '{"width": 1.5, "height": 480}' >gui_settings.json
run_under_wine "$program"
message='Error loading window settings: width is not an integer: 1.5'
[[ $(tr -d '\r' <run.out) == "$message" ]] || fail "third run printed: $(cat run.out)"
third=$(cat gui_settings.json)
[[ $third == '{"width": 800, "height": 600, '* ]] || fail "third run saved $third, expected 800 by 600"
echo "third run saved: $third"

step "2 and 3. Browse and sorting"
# Distinct counts and sizes, so that every sort has one right answer; the
# size texts do not sort as plain text. The top folder's name holds what Tcl
# would read as syntax, which must stay plain text.
tree="$top/my tree {a} [b] \$c;"
mkdir -p "$tree/b_sub" "$tree/c_sub/deep"
head -c 2048 /dev/zero >"$tree/top.bin"
for name in one two three; do head -c 300 /dev/zero >"$tree/b_sub/$name.bin"; done
truncate -s 1572864 "$tree/c_sub/deep/big.bin"
: >"$tree/c_sub/deep/empty.bin"
folder="Z:$tree"
root_row="$folder|1|2.0 KB"
b_row="$folder\\b_sub|3|900.0 Bytes"
deep_row="$folder\\c_sub\\deep|2|1.5 MB"
mkdir "$top/browse" && cd "$top/browse"
timeout 120 wine "$window_script" "Z:$here/browse_and_sort.tcl" "$folder" >browse.out 2>browse.err ||
  { cat browse.err >&2; fail "window_script failed or took over 120 s"; }
tr -d '\r' <browse.out >got
sort_rows() { printf '%s\n' "$@" | sort; }
{
  echo "Total file count: 6"
  echo "Total size: 1.5 MB"
  echo "after browse:"
} >expected_head
head -n 3 got | diff -u expected_head - || fail "labels differ"
diff -u <(sort_rows "$root_row" "$b_row" "$deep_row") <(sed -n 4,6p got | sort) ||
  fail "rows after the Browse differ"
{
  echo "Folder, click 1:";     printf '%s\n' "$root_row" "$b_row" "$deep_row"
  echo "Folder, click 2:";     printf '%s\n' "$deep_row" "$b_row" "$root_row"
  echo "File Count, click 1:"; printf '%s\n' "$root_row" "$deep_row" "$b_row"
  echo "File Count, click 2:"; printf '%s\n' "$b_row" "$deep_row" "$root_row"
  echo "Total Size, click 1:"; printf '%s\n' "$b_row" "$root_row" "$deep_row"
  echo "Total Size, click 2:"; printf '%s\n' "$deep_row" "$root_row" "$b_row"
} >expected_sorts
tail -n +7 got | diff -u expected_sorts - || fail "sorted rows differ"
cat got

step "6. where the chooser opens"
windows_folder() { wine cmd /c echo "%$1%" | tr -d '\r'; }
settings_folder="$(winepath -u "$(windows_folder LOCALAPPDATA)")/Folder Analyzer"
mkdir -p "$settings_folder"
chooser_options() {
  (cd "$1" && timeout 120 wine "$window_script" "Z:$here/chooser_args.tcl" >"$top/chooser.out" 2>"$top/chooser.err") ||
    { cat "$top/chooser.err" >&2; fail "window_script failed or took over 120 s"; }
  tr -d '\r' <"$top/chooser.out" | tr '\n' ' '
}
documents=$(wine cmd /c echo "%USERPROFILE%" | tr -d '\r')
in_settings=$(chooser_options "$settings_folder")
[[ $in_settings == "-initialdir "*" " ]] ||
  fail "started in the settings folder, the chooser got: $in_settings"
opened_in=${in_settings#-initialdir }
opened_in=${opened_in% }
[[ -d $(winepath -u "$opened_in") && ${opened_in,,} == "${documents,,}"* && $opened_in != *"Folder Analyzer"* ]] ||
  fail "started in the settings folder, the chooser opens in '$opened_in', not in Documents"
elsewhere=$(chooser_options "$top/browse")
[[ -z ${elsewhere// /} ]] || fail "started elsewhere, the chooser got: $elsewhere"
echo "in the settings folder the chooser opens in $opened_in; elsewhere as always"
echo "windows smoke test passed"
