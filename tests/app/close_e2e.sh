#!/usr/bin/env bash
# close_e2e.sh PROGRAM X_CLOSE_WINDOW
# Starts the program in an empty temporary folder on $DISPLAY, sends its
# window a real close request and checks that the program exits with 0 and
# leaves its settings file behind.
set -euo pipefail

program=$1
closer=$2
title="Dravik Folder and Subfolder Analyzer - example.com"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$program" >"$work/stdout" 2>"$work/stderr" &
pid=$!

if ! "$closer" "$title" 20; then
  kill "$pid" 2>/dev/null || true
  echo "FAIL: no window titled \"$title\"" >&2
  cat "$work/stderr" >&2
  exit 1
fi

# The program must end by itself after the close request.
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  echo "FAIL: still running 10 s after the close request" >&2
  exit 1
fi
status=0
wait "$pid" || status=$?
if [[ $status -ne 0 ]]; then
  echo "FAIL: exit status $status" >&2
  cat "$work/stderr" >&2
  exit 1
fi
if [[ ! -s gui_settings.json ]]; then
  echo "FAIL: no settings file written on close" >&2
  exit 1
fi
if [[ -s "$work/stdout" ]]; then
  echo "FAIL: unexpected output:" >&2
  cat "$work/stdout" >&2
  exit 1
fi
echo "closed with status 0; settings: $(cat gui_settings.json)"
