#!/usr/bin/env bash
# Times the folder scan beside GNU du and find on a large tree, warm cache,
# in one run so that the ratios are paired under the same machine load.
#
#   bench/compare_du.sh [BENCH_FOLDER]      (default /tmp/analyzer-bench-tree)
#
# The first run builds, once, a reproducible tree of about 1,000,000 files in
# about 50,000 folders below BENCH_FOLDER/tree: sparse files made by truncate
# (they take no disk blocks), names with spaces and non-ASCII letters. Then it
# checks with scan_tool --rows that the scan's rows and totals agree with find
# and du, and times, with hyperfine (RUNS rounds of one run of each command,
# after one warm-up round; medians):
#   the scan on 1 and on 2 threads, du -s --apparent-size -B1,
#   find -type f -printf '%s\n', and find -printf '' (listing alone).
# Environment: RUNS (default 5), BUILD (build folder, default build-bench).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-/tmp/analyzer-bench-tree}
tree="$bench/tree"
runs=${RUNS:-5}
build=${BUILD:-"$root/build-bench"}

"$root/scripts/setup.sh" hyperfine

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
"$scan_tool" --threads 1 "$tree" | sed -n 's/^peak memory/  scan peak memory, 1 thread/p'
sed -n 's/^peak memory/  scan peak memory, 2 threads/p' <<<"$scan_summary"

# --- Timing -----------------------------------------------------------------
echo
echo "Timing, warm cache, $runs interleaved rounds (load before: $(cut -d' ' -f1-3 /proc/loadavg))..."
quoted_tree=$(printf '%q' "$tree")
quoted_tool=$(printf '%q' "$scan_tool")
names=("scan, 1 thread" "scan, 2 threads" "du -s --apparent-size -B1" "find -type f -printf '%s\\n'"
  "find -printf ''")
commands=(
  "$quoted_tool --threads 1 $quoted_tree"
  "$quoted_tool --threads 2 $quoted_tree"
  "du -s --apparent-size -B1 $quoted_tree"
  "find $quoted_tree -type f -printf '%s\\n'"
  "find $quoted_tree -printf ''"
)
# Rounds of one run per command, so that a change in the machine's load (a
# compiler started meanwhile) falls on every command alike; the first round
# before them warms the cache and is not counted.
round_args=(--runs 1 --style none)
for i in "${!commands[@]}"; do
  round_args+=(--command-name "${names[$i]}" "${commands[$i]}")
done
hyperfine "${round_args[@]}" >/dev/null 2>&1
for round in $(seq 1 "$runs"); do
  hyperfine "${round_args[@]}" --export-json "$check/round-$round.json" >/dev/null 2>&1
  # Each round's JSON holds one "mean" per command, in command order.
  grep -o '"mean": *[0-9.e+-]*' "$check/round-$round.json" | sed 's/.*: *//' |
    paste -sd' ' >>"$check/times"
done

median_of_column() {
  cut -d' ' -f"$1" "$check/times" | sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
medians=()
for i in "${!commands[@]}"; do
  medians+=("$(median_of_column $((i + 1)))")
done
du_median=${medians[2]}
echo
printf '%-30s %12s %10s   %s\n' "command" "median (s)" "ratio" "all runs (s)"
for i in "${!names[@]}"; do
  printf '%-30s %12.3f %9.2fx   %s\n' "${names[$i]}" "${medians[$i]}" \
    "$(awk -v a="${medians[$i]}" -v b="$du_median" 'BEGIN { print a / b }')" \
    "$(cut -d' ' -f$((i + 1)) "$check/times" | awk '{ printf "%s%.2f", (NR > 1 ? " " : ""), $1 }')"
done
echo
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg). Ratios are to du's median; goals: 2 threads at or below 0.50x, 1 thread at or below 0.85x."
