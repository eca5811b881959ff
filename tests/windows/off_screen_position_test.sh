#!/usr/bin/env bash
# off_screen_position_test.sh PROGRAM_EXE
# The Windows program under wine on a private X server without a window
# manager ($DISPLAY, one 1920x1440 monitor): a saved position that no
# monitor's work area shows (-1900,0 or 5000,5000) opens moved the least
# distance that shows 200 x 30 pixels of the window's top edge, and is saved
# back there; a position on the monitor stays as saved.
set -euo pipefail

program=$(readlink -f "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine_support.sh
source "$here/wine_support.sh"
enter_wine_scratch
build_x_close_window "$top"
prepare_wine

for case in '-1900 0 -440 0' '5000 5000 1720 1410' '300 200 300 200'; do
  read -r x y placed_x placed_y <<<"$case"
  printf '{"width": 640, "height": 480, "x": %s, "y": %s}' "$x" "$y" >gui_settings.json
  run_under_wine "$program"
  [[ ! -s run.out ]] || fail "the run saved at $x,$y printed: $(cat run.out)"
  expected="{\"width\": 640, \"height\": 480, \"x\": $placed_x, \"y\": $placed_y}"
  [[ $(cat gui_settings.json) == "$expected" ]] ||
    fail "saved at $x,$y, then saved $(cat gui_settings.json), expected $expected"
  echo "saved at $x,$y: saved again at $placed_x,$placed_y"
done
