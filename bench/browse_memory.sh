#!/usr/bin/env bash
# Peak resident memory and time of a Browse in the real window
# (tests/tools/browse_window --quit: the press, the walk, the fill and the
# first drawing) on tree shapes made by bench/make_shapes.py, beside a plain
# wish that inserts the same rows' texts into a tree view
# (bench/plain_insert.tcl), and beside another build's browse_window when
# BASE_TOOL names one, in interleaved rounds; prints the medians.
#
#   bench/browse_memory.sh SHAPES_FOLDER SHAPE...
#
# The shapes are made once below SHAPES_FOLDER (make_shapes.py SHAPES_FOLDER
# SHAPE...). Environment: BUILD (build folder, default build), BASE_TOOL (a
# browse_window of another build that takes --quit), RUNS (rounds, default
# 3), PLAIN_SHAPES (the shapes the wish insert runs on, default all; its
# texts file holds every row's whole path, gigabytes for a chain of 20,000
# levels), BASE_SHAPES the same for BASE_TOOL (default all). Runs on its own
# Xvfb server unless DISPLAY is set.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [[ -z ${DISPLAY:-} ]]; then exec "$here/../scripts/with-display.sh" "$0" "$@"; fi
[[ $# -ge 2 ]] || { echo "usage: $0 SHAPES_FOLDER SHAPE..." >&2; exit 2; }
shapes_folder=$1
shift
build=${BUILD:-build}
runs=${RUNS:-3}
plain_shapes=" ${PLAIN_SHAPES:-$*} "
base_shapes=" ${BASE_SHAPES:-$*} "
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_shapes.py" "$shapes_folder" "$@"

# The rows' texts, as the window shows them for these shapes (plain ASCII
# paths), with the size text of format_size.
texts_of() {
  "$build/bench/scan_tool" --rows "$1" | python3 -c '
import math, sys
UNITS = ["Bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"]
def size_text(n):
    if n == 0:
        return "0 Bytes"
    unit = min(int(math.floor(math.log(n) / math.log(1024))), len(UNITS) - 1)
    return "%s %s" % (repr(round(n / 1024 ** unit, 2)), UNITS[unit])
out = sys.stdout.buffer
for record in sys.stdin.buffer.read().split(b"\0")[:-1]:
    count, size, path = record.split(b"\t", 2)
    out.write(path + b"\t" + count + b"\t" + size_text(int(size)).encode() + b"\n")
'
}

# Prints "PEAK_KIB SECONDS WALK_SECONDS" of one run; SECONDS is what the
# tool printed ("browse: S s"), or the wall time of the process, and
# WALK_SECONDS the walk's part of it (0 for wish).
measure() {
  local out
  out=$(/usr/bin/time -f "rss %M wall %e" "$@" 2>&1 >"$work/stdout") || {
    echo "failed: $* $out" >&2
    exit 1
  }
  local seconds
  seconds=$(sed -n 's/^browse: \([0-9.]*\) s$/\1/p' "$work/stdout")
  [[ -n $seconds ]] || seconds=$(sed -n 's/.*wall \([0-9.]*\).*/\1/p' <<<"$out")
  local walk
  walk=$(sed -n 's/^walk: \([0-9.]*\) s$/\1/p' "$work/stdout")
  echo "$(sed -n 's/.*rss \([0-9]*\).*/\1/p' <<<"$out") $seconds ${walk:-0}"
}

for shape in "$@"; do
  if [[ $plain_shapes == *" $shape "* ]]; then texts_of "$shapes_folder/$shape" >"$work/$shape.txt"; fi
done

: >"$work/results"
for ((round = 1; round <= runs; round++)); do
  for shape in "$@"; do
    folder=$shapes_folder/$shape
    echo "$shape window $(measure "$build/tests/tools/browse_window" --quit "$folder")" >>"$work/results"
    if [[ -n ${BASE_TOOL:-} && $base_shapes == *" $shape "* ]]; then
      echo "$shape base $(measure "$BASE_TOOL" --quit "$folder")" >>"$work/results"
    fi
    if [[ -f $work/$shape.txt ]]; then
      echo "$shape wish $(measure wish "$here/plain_insert.tcl" "$work/$shape.txt")" >>"$work/results"
    fi
  done
  echo "round $round done" >&2
done

python3 - "$work/results" "$@" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
print(f"{'shape':<16}{'run':<8}{'peak MiB':>10}{'seconds':>10}{'walk':>10}{'rest':>10}   (medians of {len(rows) and max(1, sum(1 for r in rows if r[0] == rows[0][0] and r[1] == 'window'))} rounds)")
for shape in sys.argv[2:]:
    peaks = {}
    for kind in ("window", "base", "wish"):
        runs = [r for r in rows if r[0] == shape and r[1] == kind]
        if not runs:
            continue
        peak = statistics.median(int(r[2]) for r in runs) / 1024
        seconds = statistics.median(float(r[3]) for r in runs)
        walk = statistics.median(float(r[4]) for r in runs)
        rest = statistics.median(float(r[3]) - float(r[4]) for r in runs)
        peaks[kind] = peak
        print(f"{shape:<16}{kind:<8}{peak:>10.1f}{seconds:>10.3f}{walk:>10.3f}{rest:>10.3f}")
    for kind in ("base", "wish"):
        if kind in peaks:
            print(f"{shape:<16}{'window/' + kind:<16}{peaks['window'] / peaks[kind]:>10.2f}")
PY
