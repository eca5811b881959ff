#!/usr/bin/env bash
# settings_e2e.sh PROGRAM X_CLOSE_WINDOW
# The real program under X ($DISPLAY, no window manager): a first run in an
# empty folder prints nothing and saves its geometry when closed with a real
# WM_DELETE_WINDOW request; an edited file is applied by the next run, which
# its own save then shows; an unusable file gives the one load message and
# 800x600.
set -euo pipefail

program=$1
closer=$2
title="Dravik Folder and Subfolder Analyzer - example.com"  # WINDOW_TITLE in app/main_window.h

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts the program here, closes its window and waits for it to end.
# Leaves its standard output in run.out.
run_and_close() {
  "$program" >run.out 2>run.err &
  local pid=$!
  if ! "$closer" "$title" 20; then
    kill "$pid" 2>/dev/null || true
    cat run.err >&2
    fail "no window titled \"$title\""
  fi
  local _
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "still running 10 s after the close request"
  fi
  local status=0
  wait "$pid" || status=$?
  [[ $status -eq 0 ]] || { cat run.err >&2; fail "exit status $status"; }
}

saved_form='^\{"width": [0-9]+, "height": [0-9]+, "x": -?[0-9]+, "y": -?[0-9]+\}$'

# 1. No settings file: no message, and the close writes one line of JSON.
run_and_close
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
run_and_close
[[ ! -s run.out ]] || fail "second run printed: $(cat run.out)"
second=$(cat gui_settings.json)
expected='{"width": 640, "height": 480, "x": 37, "y": 53}'
[[ $second == "$expected" ]] || fail "second run saved $second, expected $expected"
echo "second run saved: $second"

# 3. A value that is not an integer: the message, then 800 by 600.
printf '%s' '{"width": 1.5, "height": 480}' >gui_settings.json
run_and_close
message='Error loading window settings: width is not an integer: 1.5'
[[ $(cat run.out) == "$message" ]] || fail "third run printed: $(cat run.out)"
third=$(cat gui_settings.json)
[[ $third == '{"width": 800, "height": 600, '* ]] || fail "third run saved $third, expected 800 by 600"
echo "third run saved: $third"
