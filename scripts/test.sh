#!/usr/bin/env bash
# Installs what is missing, then runs the "release" workflow preset: configure
# and build everything in build/ (Release), and run the whole test suite
# through CTest, under a private X display when none is set.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
cd "$root"
scripts/with-display.sh cmake --workflow --preset release
