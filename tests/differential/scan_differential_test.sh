#!/usr/bin/env bash
# Compares the scan tool's rows with an independent reference walk, row for
# row and in order, on a tree of awkward entries.
# Usage: scan_differential_test.sh SCAN_TOOL PYTHON REFERENCE_WALK
set -euo pipefail

scan_tool=$1
python=$2
reference=$3
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
tree="$work/tree"
mkdir "$tree"

# Files of several sizes, empty and hidden ones.
printf 'hello' >"$tree/top file.txt"
: >"$tree/.hidden"
truncate -s 1048576 "$tree/sparse.bin"
mkdir -p "$tree/a/b/c" "$tree/only subfolders/x" "$tree/empty"
printf '12345678' >"$tree/a/eight"
: >"$tree/a/b/empty one"
: >"$tree/a/b/empty two"
printf 'x' >"$tree/only subfolders/x/one"

# Links: to a file, to a folder (counted as a folder, never walked), broken,
# and a loop back to the top.
ln -s "../top file.txt" "$tree/a/link to file"
ln -s ../a "$tree/a/b/link to folder"
ln -s /nonexistent/target "$tree/a/broken link"
ln -s .. "$tree/a/b/c/loop"
printf 'y' >"$tree/a/b/c/leaf"

# Special files: a FIFO must be counted, never opened.
mkfifo "$tree/a/fifo"

# Names with spaces, tabs, newlines, braces, a leading dash and invalid UTF-8.
mkdir "$tree/$(printf 'tab\there')" "$tree/$(printf 'new\nline')" "$tree/{brace} [x] \$y" \
  "$tree/-dash" "$tree/$(printf 'bad\xff\xfename')" "$tree/Ünïcödé ñame"
printf 'abc' >"$tree/$(printf 'tab\there')/$(printf 'f\tile')"
printf 'abcd' >"$tree/$(printf 'new\nline')/$(printf 'f\nile')"
printf 'abcde' >"$tree/{brace} [x] \$y/\\back\\slash"
printf 'ab' >"$tree/-dash/-f"
printf 'abcdef' >"$tree/$(printf 'bad\xff\xfename')/$(printf '\xc3\x28')"
printf 'é' >"$tree/Ünïcödé ñame/é.txt"

# A chain deeper than PATH_MAX allows as one path.
deep="$tree/deep"
mkdir "$deep"
(
  cd "$deep"
  for _ in $(seq 1 120); do
    name=$(printf 'level-%040d' 0)
    mkdir "$name"
    cd "$name"
  done
  printf 'bottom' >bottom.txt
)

# Many siblings, so that a parallel walk has work to share.
for i in $(seq 1 60); do
  mkdir -p "$tree/wide/dir $i/sub"
  for j in $(seq 1 $((i % 5))); do printf '%*s' "$j" '' >"$tree/wide/dir $i/f$j"; done
  printf 'z' >"$tree/wide/dir $i/sub/z"
done

compare() {
  local label=$1
  shift
  "$@" >"$work/actual"
  if cmp -s "$work/expected" "$work/actual"; then
    echo "same rows: $label"
  else
    echo "DIFFERENT rows: $label" >&2
    diff <(tr '\0' '\n' <"$work/expected" | cat -A) <(tr '\0' '\n' <"$work/actual" | cat -A) >&2 || true
    return 1
  fi
}

status=0
for top in "$tree" "$tree/"; do
  "$python" "$reference" "$top" >"$work/expected"
  rows=$(tr -cd '\0' <"$work/expected" | wc -c)
  echo "reference: $rows rows for '$top'"
  [[ $rows -gt 60 ]] || { echo "reference walk found too few rows" >&2; exit 1; }
  compare "one thread, '$top'" "$scan_tool" --threads 1 --rows "$top" || status=1
  compare "two threads, '$top'" "$scan_tool" --threads 2 --rows "$top" || status=1
  compare "eight threads, '$top'" "$scan_tool" --threads 8 --rows "$top" || status=1
done
exit "$status"
