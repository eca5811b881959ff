# Sourced by the Windows end-to-end scripts, after tests/support/
# run_and_close.sh (for fail and title): the host's close-request tool, a
# ready wine prefix, and one run of a Windows program under wine.

# build_x_close_window FOLDER: compiles the host's close-request tool into
# FOLDER (a Windows build has no host targets) and sets x_close_window.
build_x_close_window() {
  local tools
  tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tools" && pwd)
  x_close_window="$1/x_close_window"
  g++ -std=c++20 -O1 -o "$x_close_window" "$tools/x_close_window.cc" -lX11 ||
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
