#!/usr/bin/env bash
# placed_position_e2e.sh PROGRAM X_CLOSE_WINDOW
# The real program under a window manager ($DISPLAY managed by openbox): after
# an unusable settings file, the window opens at 800x600 where the manager
# places it, and the close saves that place, not 0,0; the next run opens the
# window there again. LAUNCHER, when set, is the command that starts the
# program (wine, for one).
set -euo pipefail

program=$1
closer=$2
# shellcheck source=../support/run_and_close.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/run_and_close.sh"
enter_empty_folder

# frame_position ID: the screen position of the outermost window holding the
# client window ID (the manager's frame), as "X Y".
frame_position() {
  local id=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/ { print $4; exit }')
  while parent=$(xwininfo -id "$id" -tree | awk '/Parent window id:/ { print $4 }') &&
    [[ -n $parent && $parent != "$root" ]]; do
    id=$parent
  done
  xwininfo -id "$id" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    END { print x, y }'
}

# run_and_report: starts the program, waits until its window is placed,
# prints the frame's position, then closes the window.
run_and_report() {
  ${LAUNCHER:-} "$program" >run.out 2>run.err &
  local pid=$! id position previous=
  id=$(wait_for_window "$title" 20) || fail "no window titled \"$title\""
  # The manager places the window after it shows: wait until it stays put.
  for _ in $(seq 50); do
    position=$(frame_position "$id")
    [[ $position == "$previous" && $position != "0 0" ]] && break
    previous=$position
    sleep 0.2
  done
  "$closer" "$title" 10 || fail "close request not sent"
  end_within "$pid" 10 || fail "still running after the close request"
  wait "$pid" || fail "exit status $?"
  echo "$position"
}

printf 'garbage' >gui_settings.json
placed=$(run_and_report)
[[ $(cat run.out) == 'Error loading window settings: '* ]] || fail "no load message: $(cat run.out)"
read -r x y <<<"$placed"
# A frame left at 0,0 could not tell a saved place from the fault of saving
# Tk's +0+0.
[[ -n ${LAUNCHER:-} || $placed != "0 0" ]] || fail "the manager left the window at 0,0"
saved=$(cat gui_settings.json)
expected="{\"width\": 800, \"height\": 600, \"x\": $x, \"y\": $y}"
if [[ -n ${LAUNCHER:-} ]]; then
  # Under wine the file holds Windows' coordinates, not X's: the next run
  # below shows whether they are where the window was.
  expected=$saved
  [[ $saved == '{"width": 800, "height": 600, '* ]] || fail "saved $saved, expected 800 by 600"
fi
[[ $saved == "$expected" ]] || fail "placed at $x,$y, saved $saved"
echo "after a failed load, placed at $x,$y and saved: $saved"

again=$(run_and_report)
[[ $again == "$placed" ]] || fail "the next run opened at $again, not at $placed"
[[ $(cat gui_settings.json) == "$expected" ]] || fail "the next run saved $(cat gui_settings.json)"
echo "the next run opened there again"
