# Sourced by the end-to-end scripts: fail, enter_empty_folder, and
# run_and_close for one run of the real program under X, with the waits it is
# made of (wait_for_window, end_within), and ask and wait_for_answer, which
# read the running window.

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
  end_within "$pid" "$exit_seconds" || fail "still running $exit_seconds s after the close request"
  local status=0
  wait "$pid" || status=$?
  [[ $status -eq 0 ]] || { cat run.err >&2; fail "exit status $status"; }
}

# end_within PID SECONDS: waits up to SECONDS for the child PID to end; if it
# is still running then, kills it and returns 1. Its status is left for wait.
end_within() {
  local pid=$1 _
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid"
  return 1
}

# wait_for_window TITLE SECONDS: prints the X id of the window titled TITLE
# once it shows, looking every 0.1 s; returns 1 with nothing printed if none
# shows within SECONDS.
wait_for_window() {
  local id _
  for _ in $(seq $(($2 * 10))); do
    id=$(xwininfo -root -tree | awk -v t="\"$1\"" 'index($0, t) { print $1; exit }')
    if [[ -n $id ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# ask SCRIPT: the result of the Tcl SCRIPT evaluated, through Tk's send, in
# the running program (the display's one other Tk application), or
# "ERROR: ..." when it cannot be sent (yet).
ask() {
  printf '%s\n' 'wm withdraw .' \
    'set others [lsearch -all -inline -exact -not [winfo interps] [tk appname]]' \
    "if {[catch {send -- [lindex \$others 0] {$1}} r]} {puts \"ERROR: \$r\"} else {puts \$r}" \
    'exit' | wish
}

# wait_for_answer SCRIPT EXPECTED: polls until SCRIPT answers EXPECTED, for
# up to 20 s; fails with the last answer otherwise.
wait_for_answer() {
  local answer= _
  for _ in $(seq 100); do
    answer=$(ask "$1")
    [[ $answer == "$2" ]] && return 0
    sleep 0.2
  done
  fail "\"$1\" answered \"$answer\", expected \"$2\""
}
