#!/usr/bin/env bash
# settings_e2e.sh PROGRAM X_CLOSE_WINDOW
# The real program under X ($DISPLAY, no window manager): a first run in an
# empty folder prints nothing and saves its geometry when closed with a real
# WM_DELETE_WINDOW request; an edited file is applied by the next run, which
# its own save then shows; an unusable file, or one whose string value holds
# a NUL, gives the one load message and 800x600. A saved position that no
# part of the screen shows (-1900,0, or 5000,5000) is moved the least
# distance that shows 200 x 30 pixels of the window's top edge, and saved
# back there. A saved size far larger than the screen is reduced to it.
set -euo pipefail

program=$1
closer=$2
# shellcheck source=../support/run_and_close.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/run_and_close.sh"
enter_empty_folder

saved_form='^\{"width": [0-9]+, "height": [0-9]+, "x": -?[0-9]+, "y": -?[0-9]+\}$'

# 1. No settings file: no message, and the close writes one line of JSON.
run_and_close "$program" "$closer"
[[ ! -s run.out ]] || fail "first run printed: $(cat run.out)"
[[ -f gui_settings.json ]] || fail "no settings file after the first close"
first=$(cat gui_settings.json)
[[ $first =~ $saved_form ]] || fail "unexpected settings text: $first"
[[ $(tail -c 1 gui_settings.json | od -An -c | tr -d ' ') != '\n' ]] ||
  fail "settings file ends with a line break"
LC_ALL=C grep -q '[^ -~]' gui_settings.json && fail "settings file holds non-ASCII bytes"
echo "first run saved: $first"

# 2. An edited file, members in another order plus one unknown member.
printf '%s' '{"y": 53, "x": 37, "height": 480, "width": 640, "note": "edited"}' >gui_settings.json
run_and_close "$program" "$closer"
[[ ! -s run.out ]] || fail "second run printed: $(cat run.out)"
second=$(cat gui_settings.json)
expected='{"width": 640, "height": 480, "x": 37, "y": 53}'
[[ $second == "$expected" ]] || fail "second run saved $second, expected $expected"
echo "second run saved: $second"

# 3. A value that is not an integer: the message, then 800 by 600.
printf '%s' '{"width": 1.5, "height": 480}' >gui_settings.json
run_and_close "$program" "$closer"
message='Error loading window settings: width is not an integer: 1.5'
[[ $(cat run.out) == "$message" ]] || fail "third run printed: $(cat run.out)"
third=$(cat gui_settings.json)
[[ $third == '{"width": 800, "height": 600, '* ]] || fail "third run saved $third, expected 800 by 600"
echo "third run saved: $third"

# 4. A NUL inside a string value: Tk judges the whole text, not the part
# before the NUL, so the position 20 is not applied.
printf '%s' '{"y": "20\u0000junk"}' >gui_settings.json
run_and_close "$program" "$closer"
message='Error loading window settings: bad geometry specifier "800x600+100+20 junk"'
[[ $(cat run.out) == "$message" ]] || fail "fourth run printed: $(cat run.out)"
fourth=$(cat gui_settings.json)
[[ $fourth == '{"width": 800, "height": 600, '* ]] || fail "fourth run saved $fourth, expected 800 by 600"
echo "fourth run saved: $fourth"

# run_and_place: starts the program, prints where its window shows once it is
# mapped ("X Y"), then closes it.
run_and_place() {
  "$program" >run.out 2>run.err &
  local pid=$! id info _
  id=$(wait_for_window "$title" 20) || fail "no window titled \"$title\""
  for _ in $(seq 100); do
    info=$(xwininfo -id "$id")
    [[ $info == *"Map State: IsViewable"* ]] && break
    sleep 0.1
  done
  "$closer" "$title" 10 || fail "close request not sent"
  end_within "$pid" 10 || fail "still running after the close request"
  wait "$pid" || fail "exit status $?"
  awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }' \
    <<<"$info"
}

# 5 and 6. Positions that no part of the 1920x1440 screen shows.
screen=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[[ $screen == 1920x1440 ]] || fail "the screen is $screen, not 1920x1440"
for case in '-1900 0 800 600 -600 0' '5000 5000 640 480 1720 1410'; do
  read -r x y width height placed_x placed_y <<<"$case"
  printf '{"width": %s, "height": %s, "x": %s, "y": %s}' "$width" "$height" "$x" "$y" >gui_settings.json
  shown=$(run_and_place)
  [[ ! -s run.out ]] || fail "the run saved at $x,$y printed: $(cat run.out)"
  [[ $shown == "$placed_x $placed_y" ]] || fail "saved at $x,$y, shown at $shown"
  expected="{\"width\": $width, \"height\": $height, \"x\": $placed_x, \"y\": $placed_y}"
  [[ $(cat gui_settings.json) == "$expected" ]] ||
    fail "saved at $x,$y, shown at $shown, then saved $(cat gui_settings.json)"
  echo "saved at $x,$y: shown and saved again at $shown"
done

# 7. A saved size far larger than the screen is reduced to the screen, and
# saved back so; the position that the screen shows stays.
printf '%s' '{"width": 30000, "height": 30000, "x": 0, "y": 0}' >gui_settings.json
shown=$(run_and_place)
[[ ! -s run.out ]] || fail "the run saved at 30000x30000 printed: $(cat run.out)"
[[ $shown == "0 0" ]] || fail "saved at 0,0 with 30000x30000, shown at $shown"
expected='{"width": 1920, "height": 1440, "x": 0, "y": 0}'
[[ $(cat gui_settings.json) == "$expected" ]] ||
  fail "saved 30000x30000, then saved $(cat gui_settings.json)"
echo "saved at 30000x30000: shown and saved again as $(cat gui_settings.json)"
