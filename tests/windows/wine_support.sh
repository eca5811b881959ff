# Sourced by the Windows end-to-end scripts and bench/windows_startup.sh: the
# start they share (a private X server when there is no display, a scratch
# folder that takes the wine prefix's processes with it on exit), the host's
# close-request tool, a ready wine prefix, and one run of a Windows program
# under wine. It sources tests/support/run_and_close.sh (fail, title,
# run_and_close, wait_for_window, end_within) itself.

wine_support_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../support/run_and_close.sh
source "$wine_support_dir/../support/run_and_close.sh"

# run_on_a_display SCRIPT [ARG...]: without $DISPLAY, runs SCRIPT with its
# arguments again on a private X server (scripts/with-display.sh), in place
# of this shell; with a display, does nothing.
run_on_a_display() {
  [[ -z ${DISPLAY:-} ]] || return 0
  exec "$wine_support_dir/../../scripts/with-display.sh" "$@"
}

# enter_wine_scratch: makes a new empty folder, $top, the current folder; on
# exit every process of the wine prefix prepare_wine chose is ended first,
# then the folder is removed with the prefix if it lies inside.
enter_wine_scratch() {
  enter_empty_folder
  top=$work
  trap 'stop_wine; rm -rf "$top"' EXIT
}

# step TEXT...: prints the heading of a script's next step.
step() { printf -- '-- %s\n' "$*"; }

# build_x_close_window FOLDER: compiles the host's close-request tool into
# FOLDER (a Windows build has no host targets) and sets x_close_window.
build_x_close_window() {
  x_close_window="$1/x_close_window"
  g++ -std=c++20 -O1 -o "$x_close_window" "$wine_support_dir/../tools/x_close_window.cc" -lX11 ||
    fail "cannot build x_close_window"
}

# prepare_wine: WINEPREFIX as given, or a new one below $work; set up before
# anything is timed, since a new prefix takes wine a while.
prepare_wine() {
  export WINEDEBUG=-all
  export WINEPREFIX=${WINEPREFIX:-$work/wineprefix}
  wine_prefix_ready=1
  timeout 300 wineboot --init >/dev/null 2>&1 || fail "wineboot did not finish within 300 s"
}

# stop_wine: ends every process of the prefix prepare_wine chose, and no
# other prefix's.
stop_wine() {
  [[ -n ${wine_prefix_ready:-} ]] || return 0
  wineserver -k 2>/dev/null || true
}

# run_under_wine PROGRAM_EXE: starts it in the current folder with standard
# output in run.out and errors in run.err, waits up to 120 s for its window,
# sends a close request and waits up to 30 s for it to end with status 0.
run_under_wine() {
  LAUNCHER=wine WINDOW_SECONDS=120 EXIT_SECONDS=30 run_and_close "$1" "$x_close_window"
}
