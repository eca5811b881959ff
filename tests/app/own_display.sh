#!/usr/bin/env bash
# Runs a command on an X server of its own, whatever DISPLAY says.
unset DISPLAY
exec "$(dirname "$0")/../../scripts/with-display.sh" "$@"
