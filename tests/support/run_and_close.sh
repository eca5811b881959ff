# Sourced by the end-to-end scripts: fail, enter_empty_folder, and
# run_and_close for one run of the real program under X.

title="Dravik Folder and Subfolder Analyzer - example.com"  # WINDOW_TITLE in app/main_window.h

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Makes a new empty temporary folder the current folder; it is removed with
# everything in it when the script exits.
enter_empty_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work" || exit 1
}

# run_and_close PROGRAM X_CLOSE_WINDOW
# Starts the program in the current folder on $DISPLAY, sends its window a
# real WM_DELETE_WINDOW request and waits for it to end by itself. Fails
# unless the window shows within WINDOW_SECONDS (default 20) and the program
# then exits with 0 within EXIT_SECONDS (default 10). Leaves its standard
# output in run.out, its errors in run.err. LAUNCHER, when set, is the
# command that starts the program (wine, for one).
run_and_close() {
  local program=$1 closer=$2
  local window_seconds=${WINDOW_SECONDS:-20} exit_seconds=${EXIT_SECONDS:-10}
  ${LAUNCHER:-} "$program" >run.out 2>run.err &
  local pid=$!
  if ! "$closer" "$title" "$window_seconds"; then
    kill "$pid" 2>/dev/null || true
    cat run.err >&2
    fail "no window titled \"$title\" within $window_seconds s"
  fi
  local _
  for _ in $(seq $((exit_seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "still running $exit_seconds s after the close request"
  fi
  local status=0
  wait "$pid" || status=$?
  [[ $status -eq 0 ]] || { cat run.err >&2; fail "exit status $status"; }
}
