#!/usr/bin/env bash
# Installs what is missing, then runs the "release" workflow preset: configure
# and build everything in build/ (Release), and run the whole test suite
# through CTest on a private X display, even when DISPLAY names one: the GUI
# tests neither disturb a desktop nor are disturbed by it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
cd "$root"
scripts/with-display.sh cmake --workflow --preset release
