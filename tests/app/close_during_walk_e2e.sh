#!/usr/bin/env bash
# close_during_walk_e2e.sh BROWSE_WINDOW X_CLOSE_WINDOW
# A close request made while a long walk runs ends the program at once (the
# walk is abandoned) with status 0, and the geometry is saved as on any close.
# The walk is made long by browse_window's --walk-delay; the close request
# waits until the walk says it has started, however busy the machine is.
set -euo pipefail

browse_window=$1
closer=$2
# shellcheck source=../support/run_and_close.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/run_and_close.sh"
enter_empty_folder
mkdir tree && echo x >tree/file

cat >late_closer <<EOF
#!/bin/sh
tries=0
until grep -q 'walk started' run.out 2>/dev/null; do
  tries=\$((tries + 1))
  [ "\$tries" -le 600 ] || { echo "the walk did not start within 60 s" >&2; exit 1; }
  sleep 0.1
done
exec "$closer" "\$@"
EOF
chmod +x late_closer

walk_seconds=120
EXIT_SECONDS=5 LAUNCHER="$browse_window --walk-delay $walk_seconds" \
  run_and_close "$work/tree" "$work/late_closer"
[[ -s gui_settings.json ]] || fail "no settings file written on close during the walk"
echo "closed during the walk with status 0; settings: $(cat gui_settings.json)"
