#!/usr/bin/env bash
# Times the Windows program from its start to its first window under wine,
# beside a one-button Tk program (wish86.exe of the same Tcl/Tk build) on
# the same DLLs and script libraries, in interleaved rounds on a private X
# server, and prints the medians and their ratio.
#
#   bench/windows_startup.sh PROGRAM_FOLDER [ROUNDS]   (default 9 rounds)
#
# PROGRAM_FOLDER is the folder the zip unpacks to (or build-windows/bin).
# The time runs from the launch to the moment x_close_window finds the
# window titled as it should be (it looks every 50 ms); CPU time is user +
# system of the wine process that ran the program, start to exit, the close
# included. The wine server is kept running between runs, as it is on a
# desktop session, and a first round of each is not counted.
set -euo pipefail

folder=$(readlink -f "$1")
rounds=${2:-9}
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/windows/wine_support.sh
source "$root/tests/windows/wine_support.sh"
run_on_a_display "$0" "$@"
enter_wine_scratch
export WINEDLLOVERRIDES="winemenubuilder.exe=d"

"$root/scripts/setup.sh" bc time >/dev/null
tcltk_prefix=$("$root/scripts/build-tcltk-windows.sh" 2>/dev/null)
cp -r "$folder" "$top/program"
cp "$tcltk_prefix/bin/wish86.exe" "$top/program/"
cat >"$top/one_button.tcl" <<'TCL'
wm title . "one button"
pack [button .b -text "Press" -command exit]
TCL
build_x_close_window "$top"
prepare_wine
wineserver -k 2>/dev/null || true
wineserver -p

# one_run NAME TITLE COMMAND...: prints "wall cpu" in seconds.
one_run() {
  local title=$2
  shift 2
  mkdir -p "$top/run" && cd "$top/run"
  local started ended
  started=$(date +%s.%N)
  /usr/bin/time -f '%U %S' -o "$top/cpu" "$@" >/dev/null 2>&1 &
  local pid=$!
  "$x_close_window" "$title" 120 || fail "no window titled $title"
  ended=$(date +%s.%N)
  wait "$pid" || true
  read -r user system <"$top/cpu"
  echo "$(echo "$ended - $started" | bc) $(echo "$user + $system" | bc)"
}
program_run() { one_run program "$title" wine "$top/program/folder_analyzer.exe"; }
button_run() {
  TCL_LIBRARY="Z:$top/program/lib/tcl8.6" TK_LIBRARY="Z:$top/program/lib/tk8.6" \
    one_run button "one button" wine "$top/program/wish86.exe" "Z:$top/one_button.tcl"
}

program_run >/dev/null
button_run >/dev/null
: >"$top/program.times"
: >"$top/button.times"
for round in $(seq "$rounds"); do
  program_run >>"$top/program.times"
  button_run >>"$top/button.times"
  printf 'round %d: program %s, one button %s\n' "$round" "$(tail -n 1 "$top/program.times")" \
    "$(tail -n 1 "$top/button.times")"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
program_wall=$(cut -d' ' -f1 "$top/program.times" | median)
button_wall=$(cut -d' ' -f1 "$top/button.times" | median)
program_cpu=$(cut -d' ' -f2 "$top/program.times" | median)
button_cpu=$(cut -d' ' -f2 "$top/button.times" | median)
printf 'start to first window, medians of %d rounds:\n' "$rounds"
printf '  folder_analyzer.exe  wall %.3f s  cpu %.3f s\n' "$program_wall" "$program_cpu"
printf '  one-button wish86    wall %.3f s  cpu %.3f s\n' "$button_wall" "$button_cpu"
printf '  ratio                wall %.2fx   cpu %.2fx\n' "$(echo "$program_wall / $button_wall" | bc -l)" \
  "$(echo "$program_cpu / $button_cpu" | bc -l)"
