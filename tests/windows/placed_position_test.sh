#!/usr/bin/env bash
# placed_position_test.sh PROGRAM_EXE
# The Windows program under wine and a window manager ($DISPLAY managed by
# openbox): after an unusable settings file, the place where the window was
# is saved and the next run opens there (tests/settings/placed_position_e2e.sh).
set -euo pipefail

program=$(readlink -f "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine_support.sh
source "$here/wine_support.sh"
enter_wine_scratch
build_x_close_window "$top"
prepare_wine
LAUNCHER=wine bash "$here/../settings/placed_position_e2e.sh" "$program" "$x_close_window"
