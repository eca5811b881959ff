#!/usr/bin/env bash
# start_on_folder_e2e.sh PROGRAM X_CLOSE_WINDOW
# Starts the program on $DISPLAY with a folder as its argument and reads the
# running window through Tk's send: the walk has run and filled the table.
# Then with a file and with two arguments: one line on standard error, the
# same line in the place of the totals, the table empty. Each run ends with
# a real close request and status 0.
set -euo pipefail

program=$(realpath "$1")
closer=$(realpath "$2")
# shellcheck source=../support/run_and_close.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/run_and_close.sh"
enter_empty_folder

# run_with ARGUMENT... : starts the program with the arguments, waits for its
# window; the caller checks the window, then close_run ends it.
run_with() {
  "$program" "$@" >run.out 2>run.err &
  run_pid=$!
  wait_for_window "$title" 20 >/dev/null || fail "no window titled \"$title\" with arguments: $*"
}

close_run() {
  "$closer" "$title" 10 || fail "the close request did not reach the window"
  end_within "$run_pid" 10 || fail "still running 10 s after the close request"
  local status=0
  wait "$run_pid" || status=$?
  [[ $status -eq 0 ]] || { cat run.err >&2; fail "exit status $status"; }
}

tree="$work/tree {x} \$y"
mkdir -p "$tree/sub"
printf '123' >"$tree/a"
printf '12345' >"$tree/sub/b"

run_with "$tree"
wait_for_answer '.total_file_count_label cget -text' 'Total file count: 2'
wait_for_answer '.total_size_label cget -text' 'Total size: 8.0 Bytes'
wait_for_answer 'llength [.table_frame.treeview children {}]' '2'
wait_for_answer 'focus -lastfor .' '.table_frame.treeview'
close_run
[[ ! -s run.err ]] || fail "unexpected errors: $(cat run.err)"

run_with "$tree/a"
line="Not a folder: \"$tree/a\""
wait_for_answer '.total_file_count_label cget -text' "$line"
wait_for_answer 'llength [.table_frame.treeview children {}]' '0'
close_run
[[ $(cat run.err) == "folder_analyzer: $line" ]] || fail "standard error: $(cat run.err)"

run_with "$tree" "$tree/sub"
line="Expected one folder to analyze, got 2 arguments"
wait_for_answer '.total_file_count_label cget -text' "$line"
close_run
[[ $(cat run.err) == "folder_analyzer: $line" ]] || fail "standard error: $(cat run.err)"
echo "started on a folder, on a file and on two folders"
