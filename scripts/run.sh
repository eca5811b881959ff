#!/usr/bin/env bash
# Installs what is missing, builds the program alone in build/ (Release) and
# starts it in the current folder, where it keeps gui_settings.json.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/app/folder_analyzer"

if [[ -z "${DISPLAY:-}" ]]; then
  echo "The program opens a window and needs a display: DISPLAY is not set." >&2
  exit 1
fi

"$root/scripts/setup.sh"
if [[ ! -x "$program" ]]; then
  echo "First run: compiling the program (a few minutes)..."
fi
(
  cd "$root"
  cmake --preset release >/dev/null
  cmake --build --preset program
)
exec "$program"
