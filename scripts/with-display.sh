#!/usr/bin/env bash
# Runs a command on a private Xvfb server, started for the command's lifetime
# and stopped afterwards, whatever DISPLAY says: tests neither disturb a
# desktop nor are disturbed by it. With WINDOW_MANAGER set to openbox (or a
# manager that takes its --startup option), it manages the server's screen
# before the command starts.
set -euo pipefail

fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/displayfd"
# The screen holds the default window at twice its size (1600x1200, the
# 192-dpi layout) with a manager's frame, so no manager shrinks a window that
# a test measures.
Xvfb -displayfd 3 -screen 0 1920x1440x24 -nolisten tcp 3>"$fifo_dir/displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display_number <"$fifo_dir/displayfd"
export DISPLAY=":$display_number"
manager_pid=
cleanup() {
  [[ -n $manager_pid ]] && kill "$manager_pid" 2>/dev/null && wait "$manager_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$fifo_dir"
}
trap cleanup EXIT

if [[ -n ${WINDOW_MANAGER:-} ]]; then
  # The manager runs the startup command once it manages the screen.
  mkfifo "$fifo_dir/ready"
  "$WINDOW_MANAGER" --startup "sh -c 'echo >\"$fifo_dir/ready\"'" >/dev/null 2>&1 &
  manager_pid=$!
  read -r -t 30 _ <"$fifo_dir/ready" || { echo "$WINDOW_MANAGER did not start" >&2; exit 1; }
fi

status=0
"$@" || status=$?
exit "$status"
