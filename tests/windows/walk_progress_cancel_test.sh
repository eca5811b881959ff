#!/usr/bin/env bash
# walk_progress_cancel_test.sh WINDOW_SCRIPT_EXE
# The Windows window under wine: during a walk the walk's line shows the
# folders, files and bytes counted so far and says "Esc to cancel"; Escape
# stops the walk and the window shows the rows and totals it showed before;
# the next Browse walks again (tests/windows/walk_progress_and_cancel.tcl).
# WINEPREFIX is used when set; otherwise a scratch prefix is made.
set -euo pipefail

window_script=$(readlink -f "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine_support.sh
source "$here/wine_support.sh"
enter_wine_scratch
prepare_wine

mkdir -p "$top/tree/a" "$top/tree/b"
printf 'xx' >"$top/tree/top"
printf 'xxxx' >"$top/tree/a/one"
printf 'x' >"$top/tree/b/two"
mkdir "$top/run" && cd "$top/run"
timeout 180 wine "$window_script" --hold-walk "Z:$here/walk_progress_and_cancel.tcl" "Z:$top/tree" \
  >run.out 2>run.err || { cat run.err >&2; fail "window_script failed or took over 180 s"; }
tr -d '\r' <run.out >out.txt
cat out.txt

during=$(grep '^during: ' out.txt) || fail "the walk's line never showed its counts"
[[ $during == "during: Scanning Z:$top/tree | 3 folders, 4 files, 7.0 Bytes so far. Esc to cancel" ]] ||
  fail "unexpected walk's line: $during"
first=$(sed -n 's/^first\(.*\)/\1/p' out.txt)
cancelled=$(sed -n 's/^cancelled\(.*\)/\1/p' out.txt)
third=$(sed -n 's/^third\(.*\)/\1/p' out.txt)
grep -q '^first: Total file count: 3 | Total size: 7.0 Bytes$' out.txt || fail "first Browse: $first"
[[ $(grep -c '^first row: ' out.txt) -eq 3 ]] || fail "first Browse rows"
[[ $cancelled == "$first" ]] || fail "after Escape the window differs from before the Browse"
grep -q '^third: Total file count: 4 | Total size: 7.0 Bytes$' out.txt ||
  fail "the Browse after the cancel: $third"
[[ $(grep -c '^third row: ' out.txt) -eq 3 ]] || fail "the Browse after the cancel: rows"
echo "progress shown, Escape cancelled, the next Browse walked"
