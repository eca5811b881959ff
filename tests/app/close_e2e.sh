#!/usr/bin/env bash
# close_e2e.sh PROGRAM X_CLOSE_WINDOW
# Starts the program in an empty temporary folder on $DISPLAY, sends its
# window a real close request and checks that the program exits with 0 and
# leaves its settings file behind.
set -euo pipefail

program=$1
closer=$2
# shellcheck source=../support/run_and_close.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/run_and_close.sh"
enter_empty_folder

run_and_close "$program" "$closer"
[[ -s gui_settings.json ]] || fail "no settings file written on close"
[[ ! -s run.out ]] || fail "unexpected output: $(cat run.out)"
echo "closed with status 0; settings: $(cat gui_settings.json)"
