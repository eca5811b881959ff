#!/usr/bin/env bash
# Runs a command with an X display. When DISPLAY is unset it starts a private
# Xvfb server for the command's lifetime and stops it afterwards.
set -euo pipefail

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$@"
fi

fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo_dir/displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display_number <"$fifo_dir/displayfd"
rm -rf "$fifo_dir"
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT

export DISPLAY=":$display_number"
status=0
"$@" || status=$?
exit "$status"
