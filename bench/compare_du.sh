#!/usr/bin/env bash
# Times the folder scan beside GNU du and find on a large tree, with a warm
# page cache and with a cold one, in interleaved rounds so that the ratios
# are paired under the same machine load.
#
#   bench/compare_du.sh [BENCH_FOLDER]      (default /tmp/analyzer-bench-tree)
#
# The first run builds, once, a reproducible tree of about 1,000,000 files in
# about 50,000 folders below BENCH_FOLDER/tree: sparse files made by truncate
# (they take no disk blocks), names with spaces and non-ASCII letters. Then it
# checks with scan_tool --rows that the scan's rows and totals agree with find
# and du, and times, with hyperfine (rounds of one run of each command;
# medians of wall time and of CPU time, user + system):
#   the scan on 1, 2 and 8 threads and on its default number,
#   du -s --apparent-size -B1, find -type f -printf '%s\n',
#   find -printf '' (listing alone), and ncdu where it is installed.
# Warm: RUNS rounds after one warm-up round. Cold: COLD_RUNS rounds, the page
# cache dropped before each run of each command (sync; echo 3 >
# /proc/sys/vm/drop_caches); this needs root, and is skipped, saying so,
# where the cache cannot be dropped.
# Environment: RUNS (default 5), COLD_RUNS (default 3; 0 skips the cold
# table), BUILD (build folder, default build-bench), PEER_TOOL (another
# scan_tool, e.g. of an earlier commit, timed beside this one).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-/tmp/analyzer-bench-tree}
tree="$bench/tree"
build=${BUILD:-"$root/build-bench"}

"$root/scripts/setup.sh" hyperfine
runs=${RUNS:-5}
cold_runs=${COLD_RUNS:-3}
peer_tool=${PEER_TOOL:-}

cmake -S "$root" --preset bench -B "$build" >/dev/null
cmake --build "$build" --target scan_tool >/dev/null
scan_tool="$build/bench/scan_tool"

# --- The tree ---------------------------------------------------------------
# Bump TREE_VERSION whenever the generator changes, so an old tree is rebuilt.
TREE_VERSION=1
marker="$bench/tree-complete-v$TREE_VERSION"

build_tree() {
  echo "Building the benchmark tree in $tree (once; a few minutes)..."
  rm -rf -- "$tree" "$bench"/tree-complete-v* "$bench/lists"
  mkdir -p -- "$tree" "$bench/lists"
  # A Park-Miller generator in awk's doubles (every product stays below 2^53)
  # gives the same tree with any awk. 50 groups x 10 folders x 98 leaf
  # folders; 1 to 40 files per leaf (1 leaf in 20 left empty), 20 files in
  # every upper folder; 64 size classes from 1 byte to about 160 MB.
  LC_ALL=C awk -v root="$tree" -v lists="$bench/lists" '
    function next_random() { seed = (seed * 16807) % 2147483647; return seed }
    function pick(n) { return next_random() % n }
    function add_files(dir, count,   i, k, name) {
      for (i = 0; i < count; ++i) {
        k = pick(64)
        if (i % 4 == 0) name = "file " i ".dat"
        else if (i % 4 == 1) name = "naïve résumé " i ".txt"
        else if (i % 4 == 2) name = "Größe_" i
        else name = "файл " i ".bin"
        print dir "/" name > (lists "/size." k)
      }
    }
    BEGIN {
      seed = 20261215
      for (g = 1; g <= 50; ++g) {
        group = root "/group " g
        print group > (lists "/folders")
        add_files(group, 20)
        for (s = 1; s <= 10; ++s) {
          sub_folder = group "/Ordner " s " ä"
          print sub_folder > (lists "/folders")
          add_files(sub_folder, 20)
          for (l = 1; l <= 98; ++l) {
            leaf = sub_folder "/" (l % 2 ? "dossier " l " é" : "папка_" l)
            print leaf > (lists "/folders")
            if (pick(20) != 0) add_files(leaf, 1 + pick(40))
          }
        }
      }
    }'
  xargs -d '\n' -a "$bench/lists/folders" mkdir -p --
  for list in "$bench"/lists/size.*; do
    k=${list##*.}
    size=$(awk -v k="$k" 'BEGIN { printf "%d", 1.35 ^ k }')
    xargs -d '\n' -a "$list" truncate -s "$size" --
  done
  rm -rf -- "$bench/lists"
  touch -- "$marker"
}

mkdir -p -- "$bench"
if [[ ! -e $marker ]]; then
  build_tree
fi
folder_count=$(find "$tree" -type d | wc -l)
file_count=$(find "$tree" -type f | wc -l)
echo "Tree: $tree, $file_count files in $folder_count folders"

# --- Agreement with du and find ---------------------------------------------
echo
echo "Checking the scan's rows against find and du..."
check=$(mktemp -d)
trap 'rm -rf -- "$check"' EXIT
# Per folder from find: file count and bytes; the tree holds only regular files.
find "$tree" -type f -printf '%h\t%s\n' |
  LC_ALL=C awk -F'\t' '{ n[$1]++; s[$1] += $2 } END { for (d in n) printf "%d\t%.0f\t%s\n", n[d], s[d], d }' |
  LC_ALL=C sort >"$check/find_rows"
"$scan_tool" --threads 2 --rows "$tree" >"$check/scan_rows_walk_order"
tr '\0' '\n' <"$check/scan_rows_walk_order" | LC_ALL=C sort >"$check/scan_rows"
if cmp -s "$check/find_rows" "$check/scan_rows"; then
  echo "  rows: $(wc -l <"$check/scan_rows") folders, identical to find's per-folder counts and sizes"
else
  echo "  rows DIFFER from find's:" >&2
  diff "$check/find_rows" "$check/scan_rows" | head -20 >&2
  exit 1
fi
"$scan_tool" --threads 1 --rows "$tree" | cmp -s - "$check/scan_rows_walk_order" ||
  { echo "  1-thread and 2-thread rows differ" >&2; exit 1; }
echo "  1-thread and 2-thread rows identical, in the same order"
du_bytes=$(du -s --apparent-size -B1 "$tree" | cut -f1)
folder_bytes=$(find "$tree" -type d -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
scan_summary=$("$scan_tool" --threads 2 "$tree")
scan_bytes=$(sed -n 's/^total size: \([0-9]*\).*/\1/p' <<<"$scan_summary")
scan_files=$(sed -n 's/^total file count: //p' <<<"$scan_summary")
if [[ $((du_bytes - folder_bytes)) -ne $scan_bytes || $file_count -ne $scan_files ]]; then
  echo "  totals DIFFER: scan $scan_files files, $scan_bytes bytes; find $file_count files;" \
    "du $du_bytes bytes less $folder_bytes bytes of folders" >&2
  exit 1
fi
echo "  totals: $scan_files files, $scan_bytes bytes = du ($du_bytes) less the folders' own $folder_bytes bytes"
for threads in 1 2 8; do
  "$scan_tool" --threads "$threads" "$tree" | sed -n 's/^peak memory: *\([0-9]*\) kB/\1/p' |
    awk -v t="$threads" -v f="$folder_count" \
      '{ printf "  scan peak memory, %d thread(s): %d kB, %.0f bytes per folder\n", t, $1, $1 * 1024 / f }'
done

# --- Timing -----------------------------------------------------------------
default_threads=$("$scan_tool" "$tree" | sed -n 's/^threads: //p')
quoted_tree=$(printf '%q' "$tree")
quoted_tool=$(printf '%q' "$scan_tool")
names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
for threads in 1 2 8; do
  add "scan, $threads thread(s)" "$quoted_tool --threads $threads $quoted_tree"
done
add "scan, default ($default_threads)" "$quoted_tool $quoted_tree"
if [[ -n $peer_tool ]]; then
  quoted_peer=$(printf '%q' "$peer_tool")
  peer_default=$("$peer_tool" "$tree" | sed -n 's/^threads: //p')
  for threads in 1 2 8; do
    add "peer scan, $threads thread(s)" "$quoted_peer --threads $threads $quoted_tree"
  done
  add "peer scan, default ($peer_default)" "$quoted_peer $quoted_tree"
fi
add "du -s --apparent-size -B1" "du -s --apparent-size -B1 $quoted_tree"
add "find -type f -printf '%s\\n'" "find $quoted_tree -type f -printf '%s\\n'"
add "find -printf ''" "find $quoted_tree -printf ''"
if command -v ncdu >/dev/null; then
  add "ncdu -0 -o /dev/null" "ncdu -0 -o /dev/null $quoted_tree"
fi

# One round runs each command once, so that a change in the machine's load
# (a compiler started meanwhile) falls on every command alike. Each round's
# JSON holds, per command in order, its wall time and its CPU time.
# Each round starts one command further down the list, so that no command
# always runs first (after the last command of the round before), which
# costs the first one measurably on this kind of machine.
run_rounds() {  # mode count [hyperfine options...]
  local mode=$1 count=$2 round i k n=${#commands[@]}
  shift 2
  for round in $(seq 1 "$count"); do
    local round_args=(--runs 1 --style none "$@")
    for k in $(seq 0 $((n - 1))); do
      i=$(((k + round) % n))
      round_args+=(--command-name "${names[$i]}" "${commands[$i]}")
    done
    hyperfine "${round_args[@]}" --export-json "$check/$mode-$round.json" >/dev/null 2>&1
  done
}

echo
echo "Timing, warm cache: $runs rounds after a warm-up round (load before: $(cut -d' ' -f1-3 /proc/loadavg))..."
run_rounds warmup 1
rm -f "$check"/warmup-*.json
run_rounds warm "$runs"
cold_note=""
if [[ $cold_runs -gt 0 ]]; then
  if [[ $(id -u) -eq 0 ]] && sync && (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    echo "Timing, cold cache: $cold_runs rounds, the page cache dropped before every run..."
    run_rounds cold "$cold_runs" --prepare 'sync; echo 3 > /proc/sys/vm/drop_caches'
  else
    cold_note="Cold cache: skipped, the page cache cannot be dropped here (needs root)."
  fi
fi
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)."

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/bench" python3 - "$check" "${names[@]}" <<'PY'
import sys
from round_medians import medians
folder, names = sys.argv[1], sys.argv[2:]
tables = {mode: medians(f"{folder}/{mode}-*.json", names) for mode in ("warm", "cold")}
du = names.index("du -s --apparent-size -B1")
header = f"{'command':32}"
for mode, table in tables.items():
    if table:
        header += f" | {mode + ' s':>8} {'x du':>6} {'cpu s':>7} {'cpu x du':>8}"
print()
print(header)
for i, name in enumerate(names):
    line = f"{name:32}"
    for table in tables.values():
        if table:
            wall, cpu = table
            line += f" | {wall[i]:8.3f} {wall[i] / wall[du]:5.2f}x {cpu[i]:7.3f} {cpu[i] / cpu[du]:7.2f}x"
    print(line)
PY
[[ -n $cold_note ]] && echo "$cold_note"
echo "Medians of wall time and of CPU time (user + system); ratios are to du's."
echo "Goals: default threads cold at or below 0.50x du, warm at or below 0.45x du."
