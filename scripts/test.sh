#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the whole test suite
# through CTest, under a private X display when none is set.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"
"$root/scripts/with-display.sh" ctest --test-dir "$build" --output-on-failure --parallel 2
