#!/usr/bin/env bash
# Retakes the README's screenshots: docs/screenshot.png (96 dpi) and
# docs/screenshot-192dpi.png with a row's tooltip, and
# docs/screenshot-totals*.png with the totals' tooltip at both dpi. Builds tests/tools/browse_window, makes a
# small tree of long folder names with sparse files, and for each dpi starts
# a private Xvfb with the openbox window manager, opens the window on the
# tree, sorts "Total Size" descending, rests the pointer on a row so that its
# tooltip shows, and takes the screen with ImageMagick's `import`.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
# The windows start in a scratch folder: the build folder is made absolute.
mkdir -p "$build"
build=$(cd "$build" && pwd)
for tool in Xvfb openbox import; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh needs $tool" >&2; exit 1; }
done
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target browse_window
browse_window="$build/tests/tools/browse_window"

# A fixed place, so that the paths in the pictures are the same on every run.
scratch=/tmp/folder-analyzer-screenshots
rm -rf "$scratch"
mkdir -p "$scratch"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# file PATH SIZE: a sparse file of SIZE bytes.
file() { mkdir -p "$(dirname "$1")"; truncate -s "$2" "$1"; }
tree="$scratch/Archive"
file "$tree/index.txt" 2048
file "$tree/Photographs/2023 Family trip to the northern lakes and the mountain huts/Raw camera exports/Day 03 afternoon at the lake shore/IMG_0412.CR3" 31457280
file "$tree/Photographs/2023 Family trip to the northern lakes and the mountain huts/Raw camera exports/Day 03 afternoon at the lake shore/IMG_0413.CR3" 30932992
file "$tree/Photographs/2023 Family trip to the northern lakes and the mountain huts/Raw camera exports/Day 04 morning hike/IMG_0501.CR3" 29884416
file "$tree/Photographs/2023 Family trip to the northern lakes and the mountain huts/Edited and exported for printing/print-01.jpg" 4718592
file "$tree/Photographs/2023 Family trip to the northern lakes and the mountain huts/Edited and exported for printing/print-02.jpg" 5242880
file "$tree/Projects/customer-portal-redesign/frontend/src/components/navigation/sidebar/Sidebar.tsx" 7168
file "$tree/Projects/customer-portal-redesign/frontend/src/components/navigation/sidebar/Sidebar.test.tsx" 3584
file "$tree/Projects/customer-portal-redesign/frontend/src/components/navigation/topbar/Topbar.tsx" 5120
file "$tree/Projects/customer-portal-redesign/frontend/node_modules/.cache/babel-loader/3f9a2c.json" 1258291
file "$tree/Projects/customer-portal-redesign/backend/services/billing/invoices/templates/invoice.html" 9216
file "$tree/Music/Various Artists - The Long Compilation of Songs With Long Titles (Remastered Deluxe Edition)/01 - Opening.flac" 36700160
file "$tree/Music/Various Artists - The Long Compilation of Songs With Long Titles (Remastered Deluxe Edition)/02 - Interlude.flac" 12582912
file "$tree/Tax returns and receipts/2024/Scanned receipts sorted by month/March/receipt-0042.pdf" 262144
file "$tree/Tax returns and receipts/2024/Scanned receipts sorted by month/April/receipt-0057.pdf" 196608

# shoot OUTPUT SCREEN SCALING GEOMETRY
shoot() {
  local output=$1 screen=$2 scaling=$3 geometry=$4
  shift 4
  # What the pointer rests on: by default the chosen folder's row, the last
  # one, whose tooltip ranks its subfolders.
  local hover=("$@")
  [[ ${#hover[@]} -gt 0 ]] || hover=(--hover 10)
  local fifo="$scratch/displayfd" display
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  read -r display <"$fifo"
  export DISPLAY=":$display"
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  (cd "$scratch" && exec "$browse_window" --scaling "$scaling" --sort "Total Size" --sort "Total Size" \
     "${hover[@]}" "$tree" "$geometry") &
  pids+=($!)
  sleep 3
  import -window root "$output"
  echo "wrote $output"
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
  pids=()
}

# The screen is the window and the window manager's title bar.
shoot "$root/docs/screenshot.png" 962x583 1.3333 960x560+0+0
shoot "$root/docs/screenshot-192dpi.png" 1922x1143 2.6667 1920x1120+0+0
shoot "$root/docs/screenshot-totals.png" 962x583 1.3333 960x560+0+0 --hover-totals
shoot "$root/docs/screenshot-totals-192dpi.png" 1922x1143 2.6667 1920x1120+0+0 --hover-totals
