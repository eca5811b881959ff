#!/usr/bin/env bash
# close_during_walk_e2e.sh BROWSE_WINDOW X_CLOSE_WINDOW
# A close request made while a long walk runs ends the program at once (the
# walk is abandoned) with status 0, and the geometry is saved as on any close.
# The walk is made long by browse_window's --walk-delay; it starts a second
# after the window shows, so the close request waits three seconds.
set -euo pipefail

browse_window=$1
closer=$2
# shellcheck source=../support/run_and_close.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/run_and_close.sh"
enter_empty_folder
mkdir tree && echo x >tree/file

printf '#!/bin/sh\nsleep 3\nexec "%s" "$@"\n' "$closer" >late_closer
chmod +x late_closer

walk_seconds=120
EXIT_SECONDS=5 LAUNCHER="$browse_window --walk-delay $walk_seconds" \
  run_and_close "$work/tree" "$work/late_closer"
[[ -s gui_settings.json ]] || fail "no settings file written on close during the walk"
echo "closed during the walk with status 0; settings: $(cat gui_settings.json)"
