#!/usr/bin/env bash
# Times the folder scan beside du, find, ncdu and gdu on trees of several
# shapes, in interleaved rounds, with a warm page cache and (as root) a cold
# one, so that no shape wastes the cores or falls behind the other tools.
#
#   bench/compare_shapes.sh [SHAPES_FOLDER]     (default /tmp/analyzer-shapes)
#
# The shapes, made once below SHAPES_FOLDER by bench/make_shapes.py (sparse
# files, a few minutes for all of them): bushy (200,000 files in 10,000 leaf
# folders), huge_1000000 (one folder of 1,000,000 files), chain_5000 and
# chain_20000 (chains of that many levels, each level holding the next, a
# side folder with one file, and one file), flat_1000000 (1,000,000 folders
# of one file each). SHAPES="..." picks others, such as huge_400000 or
# chain_10000.
#
# For each shape it first checks that the scan's rows (scan_tool --rows) are
# byte-identical on one walker and on the default number, and to PEER_TOOL's
# where one is given. Then each round runs, for every shape, once each: the
# scan on one walker and on the default number (and PEER_TOOL's alike),
# du -s --apparent-size -B1, find -printf '', ncdu -0 -o /dev/null and
# gdu -n -p -a (hyperfine, one run per command, installed by the script with
# ncdu and gdu). It prints per shape the medians of wall and CPU time (user +
# system), their ratios to du, and the default scan's ratio to one walker.
# Environment: RUNS (warm rounds after a warm-up round, default 3),
# COLD_RUNS (rounds with the page cache dropped before every run, default 1;
# needs root; 0 skips them), BUILD (build folder, default build-bench),
# PEER_TOOL (another scan_tool, e.g. of an earlier commit), CHECK_ROWS=0
# (skips the check of the rows, which writes gigabytes for the deep chains).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
shapes_folder=${1:-/tmp/analyzer-shapes}
build=${BUILD:-"$root/build-bench"}
runs=${RUNS:-3}
cold_runs=${COLD_RUNS:-1}
peer_tool=${PEER_TOOL:-}
read -r -a shapes <<<"${SHAPES:-bushy huge_1000000 chain_5000 chain_20000 flat_1000000}"

"$root/scripts/setup.sh" hyperfine ncdu gdu python3
cmake -S "$root" --preset bench -B "$build" >/dev/null
cmake --build "$build" --target scan_tool >/dev/null
scan_tool="$build/bench/scan_tool"

mkdir -p -- "$shapes_folder"
python3 "$root/bench/make_shapes.py" "$shapes_folder" "${shapes[@]}"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# --- The same rows on every number of walkers, and as the peer's -----------
[[ ${CHECK_ROWS:-1} == 0 ]] || echo "Checking the rows of each shape..."
for shape in "${shapes[@]}"; do
  [[ ${CHECK_ROWS:-1} == 0 ]] && break
  tree="$shapes_folder/$shape"
  "$scan_tool" --threads 1 --rows "$tree" >"$work/rows"
  "$scan_tool" --rows "$tree" | cmp -s - "$work/rows" ||
    { echo "  $shape: rows of one walker and of the default differ" >&2; exit 1; }
  note="one walker and the default identical"
  if [[ -n $peer_tool ]]; then
    "$peer_tool" --threads 1 --rows "$tree" | cmp -s - "$work/rows" ||
      { echo "  $shape: rows differ from the peer's" >&2; exit 1; }
    note+=", and to the peer's"
  fi
  echo "  $shape: $(tr -cd '\0' <"$work/rows" | wc -c) rows, $note"
done

# --- Timing -----------------------------------------------------------------
names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
default_threads=$("$scan_tool" "$shapes_folder/${shapes[0]}" | sed -n 's/^threads: //p')
quoted_tool=$(printf '%q' "$scan_tool")
add "scan, 1 walker" "$quoted_tool --threads 1 TREE"
add "scan, default ($default_threads)" "$quoted_tool TREE"
if [[ -n $peer_tool ]]; then
  quoted_peer=$(printf '%q' "$peer_tool")
  add "peer scan, 1 walker" "$quoted_peer --threads 1 TREE"
  add "peer scan, default" "$quoted_peer TREE"
fi
add "du -s --apparent-size -B1" "du -s --apparent-size -B1 TREE"
add "find -printf ''" "find TREE -printf ''"
command -v ncdu >/dev/null && add "ncdu -0 -o /dev/null" "ncdu -0 -o /dev/null TREE"
command -v gdu >/dev/null && add "gdu -n -p -a" "gdu -n -p -a TREE"

# One round runs every command once on every shape, so that a change in the
# machine's load falls on every command alike. Each round starts one command
# further down the list, so that no command always runs first (after another
# shape's commands), which costs the first one measurably on this kind of
# machine.
run_rounds() {  # mode count [hyperfine options...]
  local mode=$1 count=$2 round shape tree i k n=${#commands[@]}
  shift 2
  for round in $(seq 1 "$count"); do
    for shape in "${shapes[@]}"; do
      tree=$(printf '%q' "$shapes_folder/$shape")
      local round_args=(--runs 1 --style none "$@")
      for k in $(seq 0 $((n - 1))); do
        i=$(((k + round) % n))
        round_args+=(--command-name "${names[$i]}" "${commands[$i]//TREE/$tree}")
      done
      hyperfine "${round_args[@]}" --output=null \
        --export-json "$work/$mode-$shape-$round.json" >/dev/null 2>&1
    done
  done
}

echo
echo "Timing, warm cache: $runs rounds after a warm-up round (load before: $(cut -d' ' -f1-3 /proc/loadavg))..."
run_rounds warmup 1
run_rounds warm "$runs"
if [[ $cold_runs -gt 0 ]]; then
  if [[ $(id -u) -eq 0 ]] && sync && (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    echo "Timing, cold cache: $cold_runs rounds, the page cache dropped before every run..."
    run_rounds cold "$cold_runs" --prepare 'sync; echo 3 > /proc/sys/vm/drop_caches'
  else
    echo "Cold cache: skipped, the page cache cannot be dropped here (needs root)."
  fi
fi
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)."

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/bench" python3 - "$work" "${#names[@]}" "${names[@]}" "${shapes[@]}" <<'PY'
import sys
from round_medians import medians
folder, count = sys.argv[1], int(sys.argv[2])
names, shapes = sys.argv[3:3 + count], sys.argv[3 + count:]
du = names.index("du -s --apparent-size -B1")
for shape in shapes:
    tables = {mode: medians(f"{folder}/{mode}-{shape}-*.json", names) for mode in ("warm", "cold")}
    tables = {mode: table for mode, table in tables.items() if table}
    print()
    header = f"{shape:32}"
    for mode in tables:
        header += f" | {mode + ' s':>8} {'x du':>6} {'cpu s':>7} {'cpu x du':>8}"
    print(header)
    for i, name in enumerate(names):
        line = f"{name:32}"
        for wall, cpu in tables.values():
            line += f" | {wall[i]:8.3f} {wall[i] / wall[du]:5.2f}x {cpu[i]:7.3f} {cpu[i] / cpu[du]:7.2f}x"
        print(line)
    for mode, (wall, cpu) in tables.items():
        print(f"  {mode}: default / one walker {wall[1] / wall[0]:.2f}x wall, {cpu[1] / cpu[0]:.2f}x cpu"
              + (f"; peer {wall[3] / wall[2]:.2f}x wall, {cpu[3] / cpu[2]:.2f}x cpu"
                 if names[2].startswith("peer") else ""))
PY
echo
echo "Medians of wall time and of CPU time (user + system); ratios are to du's."
echo "Goals: the default scan at most 0.7x one walker on a huge folder (two cores, warm),"
echo "at most 1.1x on any shape; warm at most 0.5x du on ordinary trees."
